#include "panel/panel_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <optional>

#include "panel/card_selection.h"
#include "panel/panel_toolbar.h"
#include "panel/prompt_list.h"
#include "panel/search_input_method.h"

namespace nimbrel {

PanelKeys::PanelKeys(QWidget* panel, PanelToolbar* toolbar, PromptList* list, QObject* parent)
    : QObject(parent),
      _panel(panel),
      _toolbar(toolbar),
      _list(list),
      _input_method(new SearchInputMethod(toolbar, this))
{
    // An application filter sees a key before the focused widget, whichever it is (a line edit
    // takes Up, Down and Enter; a scroll area takes the arrows).
    QCoreApplication::instance()->installEventFilter(this);
}

bool PanelKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::InputMethodQuery &&
         type != QEvent::InputMethod) ||
        !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // A key is delivered to the focus widget first: only that delivery is the flow's, so that
    // a key passed on to the parents is not handled twice. The input method, too, talks to the
    // focus widget alone.
    const QWidget* focus = QApplication::focusWidget();
    if (widget->window() != _panel || widget != (focus ? focus : _panel))
        return QObject::eventFilter(watched, event);
    if (type != QEvent::KeyPress)
        return widget != _toolbar->search_input() && _input_method->handle(widget, event);
    return handle(static_cast<QKeyEvent*>(event));
}

bool PanelKeys::handle(QKeyEvent* event)
{
    QLineEdit* field = _toolbar->search_input();
    switch (classify_panel_key(event->key(), event->modifiers(), event->text())) {
    case PanelKey::None:
        return false;
    case PanelKey::Type:
        if (_search_has_focus())
            return false;  // the field types it itself
        // No input method took this key: it goes to the field as it came.
        _focus_search();
        QCoreApplication::sendEvent(field, event);
        return true;
    case PanelKey::Next:
        _list->move_selection(+1);
        return true;
    case PanelKey::Previous:
        _list->move_selection(-1);
        return true;
    case PanelKey::Use:
        if (const std::optional<QString> id = _list->chosen_id())
            Q_EMIT use_requested(*id);
        return true;
    case PanelKey::SwitchFocus:
        if (_search_has_focus())
            _focus_list();
        else
            _focus_search();
        return true;
    case PanelKey::Escape:
        if (escape_step(field->text()) == EscapeStep::ClearSearch)
            field->clear();
        else
            Q_EMIT hide_requested();
        return true;
    }
    return false;
}

bool PanelKeys::_search_has_focus() const
{
    const QLineEdit* field = _toolbar->search_input();
    return field->isVisible() && field->hasFocus();
}

void PanelKeys::_focus_list()
{
    _list->focus_cards();
}

void PanelKeys::_focus_search()
{
    // Shows the field if it was collapsed, and gives it the focus either way.
    _toolbar->_expand_search();
}

}  // namespace nimbrel
