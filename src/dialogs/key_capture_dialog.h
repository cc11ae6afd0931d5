#pragma once

#include <optional>

#include "ui/card_dialog.h"

class QTimer;

// Captures a custom hotkey: the user presses one key combination, which the dialog shows and
// accepts 350 ms later as a combination string and its label. Every key is captured, Esc,
// Return, Space, Tab and the arrows included; only the button closes the dialog without one. A
// key that the hotkey could not watch is refused at once, with a line saying so.
class KeyCaptureDialog : public CardDialog {
    Q_OBJECT
public:
    // `current_label` names the combination in force, when there is one.
    explicit KeyCaptureDialog(QWidget* parent = nullptr, const QString& current_label = QString());

    std::optional<QString> result_combo;
    std::optional<QString> result_label;

    static constexpr int ACCEPT_DELAY_MS = 350;

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TestKeyCaptureDialog;
    friend class TestSettingsDialog;

    QLabel* _hint = nullptr;
    QLabel* _key_lbl = nullptr;
    // "此键不能作为快捷键", under the key label after a key the hotkey could not watch.
    QLabel* _refused_lbl = nullptr;
    QPushButton* _button = nullptr;
    // Accepts the dialog; started by the first capture and never restarted.
    QTimer* _accept_timer = nullptr;
};
