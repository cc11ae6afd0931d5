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

// True when the hotkey listener can arm the combination string: its parser reads it.
bool hotkey_accepts_combination(const QString& combo);

// What one key press in key capture comes to: nothing (a modifier alone, or no token at all), a
// combination the hotkey could not watch (a media key, a key Qt has no usable text for), or a
// combination to keep.
enum class KeyCaptureOutcome { ignored, refused, captured };
struct KeyCapture {
    KeyCaptureOutcome outcome = KeyCaptureOutcome::ignored;
    KeyCombinationText text;  // set unless ignored
};
KeyCapture capture_key(int qt_key, Qt::KeyboardModifiers modifiers);
