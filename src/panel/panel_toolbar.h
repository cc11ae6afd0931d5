#pragma once

#include <QFrame>

class QLineEdit;
class QTimer;
class QToolButton;

namespace nimbrel {

// The panel's toolbar: the search button and its collapsible field, then the link, sort,
// settings, minimise and close buttons. It owns the search field's expand and collapse; what a
// search or a button means is the panel's, told by signals.
class PanelToolbar : public QFrame {
    Q_OBJECT
public:
    static constexpr int HEIGHT = 52;
    // A blank field that lost the focus collapses this long after.
    static constexpr int COLLAPSE_MS = 150;

    explicit PanelToolbar(QWidget* parent = nullptr);

    QToolButton* _search_btn() const { return _search; }
    QLineEdit* search_input() const { return _input; }
    QToolButton* _ai_btn() const { return _ai; }
    QToolButton* sort_btn() const { return _sort; }
    QToolButton* settings_btn() const { return _settings; }
    QToolButton* minimize_btn() const { return _minimize; }
    QToolButton* close_btn() const { return _close; }
    // Made at the first focus-out of the search field; null before.
    QTimer* collapse_timer() const { return _collapse_timer; }

    // Hides the search button, shows the field (keeping its text) and gives it the focus.
    void _expand_search();
    // The same without the focus: an input method composes into the open field.
    void _open_search_field();
    // Unless the field has the focus again or holds text: hides it, shows the button and emits
    // search_collapsed. The field's blank text stays as it is.
    void _collapse_search();

Q_SIGNALS:
    // Every change of the field's text, as typed.
    void search_edited(const QString& text);
    void search_collapsed();
    void sort_chosen(const QString& key);
    void settings_clicked();
    void minimize_clicked();
    void close_clicked();

protected:
    // Watches the search field for the focus-out that starts the collapse timer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* _tool(const QString& icon, const QString& tip);

    QToolButton* _search = nullptr;
    QLineEdit* _input = nullptr;
    QToolButton* _ai = nullptr;
    QToolButton* _sort = nullptr;
    QToolButton* _settings = nullptr;
    QToolButton* _minimize = nullptr;
    QToolButton* _close = nullptr;
    QTimer* _collapse_timer = nullptr;
};

}  // namespace nimbrel
