#pragma once

#include <QString>
#include <Qt>
#include <optional>

// A captured key combination in its two forms: the combination string that the input hook's
// parser reads ("<ctrl>+<alt>+h") and the label shown to the user ("Ctrl + Alt + H").
struct KeyCombinationText {
    QString combo;
    QString label;
};

// The keys with a named token, by Qt key code, with the label part of each.
struct NamedComboKey {
    int qt_key;
    const char* token;
    const char* label;
};
extern const NamedComboKey QT_KEY_TO_COMBO[28];

// The combination of one key press: the held Ctrl, Alt and Shift in that order (Meta is never
// recorded), then the key's token. No value for a modifier pressed alone, or for a press that
// yields no token at all.
std::optional<KeyCombinationText> combination_for_key(int qt_key, Qt::KeyboardModifiers modifiers);
