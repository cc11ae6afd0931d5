/*
 * Puts keys into the canonical form used to compare pressed keys with parsed combinations, tells
 * modifiers apart from other keys, and renders keys as text for logs. is_modifier accepts both the
 * sided and the generic forms, so it gives the same answer before and after canonical_key.
 */
#include "platform/key.h"

#include <cstdio>

#include "base/utf8.h"
#include "platform/lower_case.h"

namespace nimbrel::platform {

namespace {

// The switch has no default, so a value outside the enumerators reaches the "?" below.
const char* name_text(KeyName name)
{
    switch (name) {
    case KeyName::character: return "character";
    case KeyName::other: return "other";
    case KeyName::alt: return "alt";
    case KeyName::alt_l: return "alt_l";
    case KeyName::alt_r: return "alt_r";
    case KeyName::ctrl: return "ctrl";
    case KeyName::ctrl_l: return "ctrl_l";
    case KeyName::ctrl_r: return "ctrl_r";
    case KeyName::shift: return "shift";
    case KeyName::shift_l: return "shift_l";
    case KeyName::shift_r: return "shift_r";
    case KeyName::space: return "space";
    case KeyName::enter: return "enter";
    case KeyName::tab: return "tab";
    case KeyName::esc: return "esc";
    case KeyName::backspace: return "backspace";
    case KeyName::delete_key: return "delete";
    case KeyName::insert: return "insert";
    case KeyName::home: return "home";
    case KeyName::end: return "end";
    case KeyName::page_up: return "page_up";
    case KeyName::page_down: return "page_down";
    case KeyName::up: return "up";
    case KeyName::down: return "down";
    case KeyName::left: return "left";
    case KeyName::right: return "right";
    case KeyName::f1: return "f1";
    case KeyName::f2: return "f2";
    case KeyName::f3: return "f3";
    case KeyName::f4: return "f4";
    case KeyName::f5: return "f5";
    case KeyName::f6: return "f6";
    case KeyName::f7: return "f7";
    case KeyName::f8: return "f8";
    case KeyName::f9: return "f9";
    case KeyName::f10: return "f10";
    case KeyName::f11: return "f11";
    case KeyName::f12: return "f12";
    case KeyName::caps_lock: return "caps_lock";
    case KeyName::num_lock: return "num_lock";
    case KeyName::scroll_lock: return "scroll_lock";
    case KeyName::print: return "print";
    case KeyName::pause: return "pause";
    case KeyName::menu: return "menu";
    }
    return "?";
}

}  // namespace

Key canonical_key(const Key& key)
{
    switch (key.name) {
    case KeyName::alt_l:
    case KeyName::alt_r: return Key::named(KeyName::alt);
    case KeyName::ctrl_l:
    case KeyName::ctrl_r: return Key::named(KeyName::ctrl);
    case KeyName::shift_l:
    case KeyName::shift_r: return Key::named(KeyName::shift);
    // Only character keys carry a code point to change. Other keys, generic modifiers included,
    // leave through the default branch unchanged.
    case KeyName::character: return Key::character(lower_case(key.code));
    default: return key;
    }
}

bool is_modifier(const Key& key)
{
    switch (key.name) {
    case KeyName::alt:
    case KeyName::alt_l:
    case KeyName::alt_r:
    case KeyName::ctrl:
    case KeyName::ctrl_l:
    case KeyName::ctrl_r:
    case KeyName::shift:
    case KeyName::shift_l:
    case KeyName::shift_r: return true;
    default: return false;
    }
}

std::string key_text(const Key& key)
{
    if (key.name == KeyName::character) {
        std::string text;
        // A character key prints as the character itself, UTF-8 encoded, without brackets.
        utf8_append(text, key.code);
        return text;
    }
    if (key.name == KeyName::other) {
        char buf[32];
        // At most eight hex digits: "<other 0x1008ff11>" needs 19 bytes with the terminator, so
        // the buffer never truncates.
        std::snprintf(buf, sizeof buf, "<other 0x%x>", static_cast<unsigned>(key.code));
        return buf;
    }
    // KeyName::alt_l gives "<alt_l>".
    return std::string("<") + name_text(key.name) + ">";
}

}  // namespace nimbrel::platform
