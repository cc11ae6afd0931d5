/*
 * Keeps the keyboard's picked card as an optional index kept inside the list, and sorts panel key
 * presses into the actions the panel handles. reset must come with each new list; move and target
 * only read and change the count and the pick, and the two free functions hold no state.
 */
#include "panel/card_selection.h"

#include <algorithm>

namespace nimbrel {

void CardSelection::reset(int count)
{
    _count = std::max(0, count);
    _current.reset();
}

void CardSelection::move(int step)
{
    if (_count == 0)
        return;
    if (!_current) {
        _current = 0;
        return;
    }
    // With 5 cards and the pick at 4, Down gives clamp(5, 0, 4) = 4, so the pick stays on the last
    // card.
    _current = std::clamp(*_current + step, 0, _count - 1);
}

std::optional<int> CardSelection::target() const
{
    if (_count == 0)
        return std::nullopt;
    return _current.value_or(0);
}

PanelKey classify_panel_key(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Shift is left out of the chord, so Shift+Tab still switches focus and a capital letter still
    // types.
    const Qt::KeyboardModifiers chord = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (qt_key) {
    case Qt::Key_Escape: return PanelKey::Escape;
    case Qt::Key_Down: return chord ? PanelKey::None : PanelKey::Next;
    case Qt::Key_Up: return chord ? PanelKey::None : PanelKey::Previous;
    case Qt::Key_Return:
    case Qt::Key_Enter: return chord ? PanelKey::None : PanelKey::Use;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return chord ? PanelKey::None : PanelKey::SwitchFocus;
    default: break;
    }
    if (chord || text.isEmpty())
        return PanelKey::None;
    // A space or a control character does not start a search.
    const QChar first = text.front();
    if (first.isSpace() || !first.isPrint())
        return PanelKey::None;
    return PanelKey::Type;
}

EscapeStep escape_step(const QString& search_field_text)
{
    return search_field_text.isEmpty() ? EscapeStep::Hide : EscapeStep::ClearSearch;
}

}  // namespace nimbrel
