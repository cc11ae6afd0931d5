#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace nimbrel {

class PanelToolbar;
class PromptList;
class SearchInputMethod;

// The panel's keyboard flow, as launchers have it: a printable character typed anywhere in the
// panel opens the search field with that character in it; Up and Down move the list's
// selection (also while the search field has the focus); Enter uses the selected card, or the
// first; Tab and Shift+Tab go between the search field and the list; Esc clears a search with
// text, else hides the panel. Keys of the panel's dialogs, menus and popups (other windows) are
// not touched; the mouse is not involved at all. An input method composes into the search
// field from the first key on, whichever widget of the panel has the focus (SearchInputMethod).
class PanelKeys : public QObject {
    Q_OBJECT
public:
    PanelKeys(QWidget* panel, PanelToolbar* toolbar, PromptList* list, QObject* parent = nullptr);

    // Handles a key press that reached a widget of the panel; false when it is not the flow's.
    bool handle(QKeyEvent* event);

Q_SIGNALS:
    void use_requested(const QString& id);
    void hide_requested();

protected:
    // Sees each key press before the focused widget of the panel does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _search_has_focus() const;
    void _focus_list();
    void _focus_search();

    QWidget* _panel;
    PanelToolbar* _toolbar;
    PromptList* _list;
    SearchInputMethod* _input_method;
};

}  // namespace nimbrel
