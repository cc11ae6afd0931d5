#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace nimbrel {

class PanelToolbar;

// Lets an input method (fcitx, ibus, a compose table) compose into the search field while
// another widget of the panel holds the keyboard focus: the panel itself after a summon, or the
// list. An input method serves the widget that has the focus and takes the keys before any
// widget sees them; a panel that took no input method would get the first letter of a word
// raw, before the method could start. So the focused widget stands in for the field: the
// method's questions are answered by the field, and its composition (the preedit, then the
// commit) goes into the field, which opens for it without taking the focus, since a change of
// focus ends a composition. When the composition ends the field takes the focus, and the next
// keys go to it directly; a composition given up leaves a field that was closed closed again.
class SearchInputMethod : public QObject {
    Q_OBJECT
public:
    SearchInputMethod(PanelToolbar* toolbar, QObject* parent = nullptr);

    // Handles an input-method question or event for `widget`, the panel's focused widget (not
    // the field itself); false when the event is not one of those.
    bool handle(QWidget* widget, QEvent* event);

private:
    bool _answer(QWidget* widget, QEvent* event);
    bool _compose(QEvent* event);
    void _composition_ended();

    PanelToolbar* _toolbar;
    bool _opened_for_composition = false;  // the field was closed when the composition began
};

}  // namespace nimbrel
