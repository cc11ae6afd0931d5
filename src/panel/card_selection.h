#pragma once

#include <QString>
#include <Qt>
#include <optional>

namespace nimbrel {

// The card picked from the keyboard in a list of cards. A new list starts with none picked;
// Down and Up move by one and stop at the ends. Enter takes the picked card, or the first when
// none is picked.
class CardSelection {
public:
    // A list of `count` cards, none picked.
    void reset(int count);
    int count() const { return _count; }
    std::optional<int> current() const { return _current; }

    // +1 (Down) or -1 (Up). With none picked either direction picks the first card, where the
    // eyes already are. Does nothing in an empty list.
    void move(int step);

    // The card Enter uses; none in an empty list.
    std::optional<int> target() const;

private:
    int _count = 0;
    std::optional<int> _current;
};

// What a key pressed in the panel asks for.
enum class PanelKey {
    None,         // left to the widget that has the focus
    Type,         // a printable character: it goes into the search field
    Next,         // Down
    Previous,     // Up
    Use,          // Enter: use the card (as its "复制" does)
    Escape,       // Esc: see escape_step
    SwitchFocus,  // Tab or Shift+Tab: between the search field and the list
};

// Sorts a key press by its Qt key, modifiers and text. A character typed with Ctrl, Alt or
// Meta held is a shortcut, not text.
PanelKey classify_panel_key(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text);

// Esc clears a search that has any text, and hides the panel otherwise.
enum class EscapeStep { ClearSearch, Hide };
EscapeStep escape_step(const QString& search_field_text);

}  // namespace nimbrel
