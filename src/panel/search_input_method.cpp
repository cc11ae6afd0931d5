/*
 * Lets an input method compose into the toolbar's search field while another panel widget holds
 * the focus. `handle` sends the method's questions to `_answer` and its composition events to
 * `_compose`; anything else is left to the caller. `_answer` asks the field and rewrites its
 * rectangles for the asked widget. `_compose` opens a closed field, feeds it the event and, once
 * the preedit is empty, has `_composition_ended` decide after the event whether the field
 * collapses again or expands. `_opened_for_composition` is set by `_compose` and read and reset by
 * `_composition_ended`.
 */
#include "panel/search_input_method.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <utility>

#include "panel/panel_toolbar.h"

namespace nimbrel {

namespace {

constexpr Qt::InputMethodQueries RECTANGLES =
    Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImInputItemClipRectangle;

}  // namespace

SearchInputMethod::SearchInputMethod(PanelToolbar* toolbar, QObject* parent)
    : QObject(parent), _toolbar(toolbar)
{
}

bool SearchInputMethod::handle(QWidget* widget, QEvent* event)
{
    if (event->type() == QEvent::InputMethodQuery)
        return _answer(widget, event);
    if (event->type() == QEvent::InputMethod)
        return _compose(event);
    return false;
}

bool SearchInputMethod::_answer(QWidget* widget, QEvent* event)
{
    auto* query = static_cast<QInputMethodQueryEvent*>(event);
    QLineEdit* field = _toolbar->search_input();
    // A fresh query with the same flags, so the field's answers can be copied back one query at a
    // time.
    QInputMethodQueryEvent asked(query->queries());
    QCoreApplication::sendEvent(field, &asked);
    // Rectangles (where the candidate list opens) are the field's, moved into the coordinates
    // of the widget that was asked; a closed field opens where its button is.
    const QWidget* place = field->isVisible() ? static_cast<QWidget*>(field) : _toolbar->_search_btn();
    const QPoint offset = widget->mapFromGlobal(place->mapToGlobal(QPoint(0, 0)));
    // Walks each single bit of the asked mask; the unsigned shift reaches 0 after the top bit and
    // ends the loop.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        const auto one = static_cast<Qt::InputMethodQuery>(bit);
        if (!(query->queries() & one))
            continue;
        QVariant value = asked.value(one);
        if (one == Qt::ImEnabled)
            value = true;
        else if ((RECTANGLES & one) && field->isVisible())
            value = value.toRectF().translated(offset);
        else if (RECTANGLES & one)
            value = QRectF(QPointF(offset), QSizeF(place->size()));
        query->setValue(one, value);
    }
    query->accept();
    return true;
}

bool SearchInputMethod::_compose(QEvent* event)
{
    auto* composition = static_cast<QInputMethodEvent*>(event);
    QLineEdit* field = _toolbar->search_input();
    if (!field->isVisible()) {
        _opened_for_composition = true;
        _toolbar->_open_search_field();
    }
    QCoreApplication::sendEvent(field, composition);
    if (composition->preeditString().isEmpty())
        _composition_ended();
    else
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    event->accept();
    return true;
}

void SearchInputMethod::_composition_ended()
{
    // After the method's own handling of this event: a focus change inside it would make the
    // method end the composition it is finishing.
    QPointer<PanelToolbar> toolbar(_toolbar);
    // Read and reset in one step, so the next composition starts with the flag cleared.
    const bool opened = std::exchange(_opened_for_composition, false);
    QTimer::singleShot(0, this, [toolbar, opened] {
        // The toolbar may have been destroyed before the zero-delay timer fires.
        if (!toolbar)
            return;
        if (opened && toolbar->search_input()->text().isEmpty())
            toolbar->_collapse_search();
        else
            toolbar->_expand_search();
    });
}

}  // namespace nimbrel
