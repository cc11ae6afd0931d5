#pragma once

#include <cstdint>
#include <string>

namespace nimbrel::platform {

// Keys with a name of their own. Left and right modifiers are told apart by the keyboard
// listener; their canonical form is the generic modifier.
enum class KeyName : std::uint8_t {
    character,  // a key that types a character; Key::code holds the code point
    other,      // any other key; Key::code holds the platform's key symbol
    alt, alt_l, alt_r,
    ctrl, ctrl_l, ctrl_r,
    shift, shift_l, shift_r,
    space, enter, tab, esc, backspace, delete_key, insert, home, end, page_up, page_down,
    up, down, left, right,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    caps_lock, num_lock, scroll_lock, print, pause, menu,
};

// A key as the input hook reports it, and as combinations name it.
struct Key {
    KeyName name = KeyName::other;
    std::uint32_t code = 0;

    static constexpr Key named(KeyName n) { return Key{n, 0}; }
    static constexpr Key character(char32_t c) { return Key{KeyName::character, c}; }

    friend constexpr bool operator==(const Key& a, const Key& b)
    {
        return a.name == b.name && a.code == b.code;
    }
    friend constexpr bool operator!=(const Key& a, const Key& b) { return !(a == b); }
};

inline constexpr Key KEY_ALT_L = Key::named(KeyName::alt_l);
inline constexpr Key KEY_ALT_R = Key::named(KeyName::alt_r);

// The form in which a pressed key and the same key in a parsed combination compare equal:
// left and right modifiers become the generic one, characters become lower case.
Key canonical_key(const Key& key);

// True for the generic and the sided Ctrl, Alt and Shift.
bool is_modifier(const Key& key);

// A readable name for logs and test output: "<alt_l>", "h", "<other 0x1008ff11>".
std::string key_text(const Key& key);

}  // namespace nimbrel::platform
