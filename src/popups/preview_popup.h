#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QTextEdit;

namespace nimbrel {
class DelayScheduler;
class SingleShotTimer;
}  // namespace nimbrel

// The side panel that slides in beside the floating panel while the pointer rests on a card's
// "预览": the whole prompt, rendered from Markdown or as plain text, with "复制" and an in-place
// editor. One instance lives as long as the program; it is a parentless tool-tip window.
class PreviewPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 400;
    static constexpr int LABEL_WIDTH = 360;
    static constexpr int SHOW_DELAY_MS = 250;
    static constexpr int HIDE_DELAY_MS = 400;
    static constexpr int SLIDE_MS = 320;
    static constexpr int FADE_MS = 250;
    // The slide-in starts this far left of where it ends.
    static constexpr int SLIDE_DISTANCE = 35;

    // The two timers run on `scheduler` (not owned; it must outlive the popup); without one the
    // popup runs them on the event loop.
    explicit PreviewPopup(nimbrel::DelayScheduler* scheduler = nullptr);
    ~PreviewPopup() override;

    // Runs the timers on `scheduler` from now on (not owned; it must outlive the popup), or on
    // the event loop again with null; pending intervals are cancelled.
    void set_scheduler(nimbrel::DelayScheduler* scheduler);

    // Render Markdown (true) or show the text as typed; read by the next show and save.
    void set_markdown_enabled(bool enabled);
    // Draw a template's placeholders as pills (the setting `templates`).
    void set_templates_enabled(bool enabled);

    // Shows `text` for the prompt `pid` beside a panel whose visible top-right corner is the
    // global point `anchor_right_top` and whose visible height is `panel_height`; the window
    // slides in after the show delay. The prompt already shown only cancels a pending hide.
    void show_beside(const QString& text, const QPoint& anchor_right_top, int panel_height,
                     const std::optional<QString>& pid = std::nullopt);

    std::optional<QString> _current_pid;
    QString _raw_text;
    bool _editing = false;
    // Never set reads as true.
    std::optional<bool> _md_enabled;
    QPoint _target_pos;

    nimbrel::SingleShotTimer* _hide_timer = nullptr;
    nimbrel::SingleShotTimer* _show_delay = nullptr;
    QPropertyAnimation* _slide_anim = nullptr;
    QPropertyAnimation* _opacity_anim = nullptr;

    QFrame* _card = nullptr;
    QPushButton* _copy_btn = nullptr;
    QPushButton* _edit_btn = nullptr;
    QScrollArea* _scroll = nullptr;
    QLabel* label = nullptr;
    QFrame* _edit_frame = nullptr;
    QTextEdit* _editor = nullptr;
    QPushButton* _cancel_btn = nullptr;
    QPushButton* _save_btn = nullptr;

    // The panel's hide: hides the window at once and drops a pending slide-in, so that the side
    // panel never appears after the panel has gone. Edit mode stays for the next show to end.
    void hide_now();

public Q_SLOTS:
    // Asks the window to go away 400 ms from now, unless the user is editing.
    void schedule_hide();
    void _do_show_animated();
    void _do_hide();
    void _do_copy();
    void _enter_edit();
    void _exit_edit();
    void _do_save();

Q_SIGNALS:
    void content_saved(const QString& pid, const QString& text);
    void copy_requested(const QString& pid);
    // The window stopped being the active one (it is active only while the user edits).
    void activation_lost();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Puts `text` into the label as rich text or plain text, by the Markdown flag.
    void _render(const QString& text);
    void _build();

    // Runs the timers unless a scheduler is put in.
    nimbrel::DelayScheduler* _own_scheduler = nullptr;
    // The window that was active when editing began; it gets the activation back afterwards.
    QPointer<QWidget> _focus_owner;
    // Set while the activation goes back to `_focus_owner` on the way to another prompt: the
    // loss that follows is not the user's doing.
    bool _handing_back = false;
};
