#pragma once

#include <optional>

#include "platform/key.h"

namespace nimbrel::platform {

// How Nimbrel names the keys that X11 reports by key symbol (a KeySym, passed as its integer).

// The sided modifier of a key's first-level symbol: Alt, AltGr (as the right Alt), Ctrl, Shift.
std::optional<Key> modifier_key_of(unsigned long keysym);

// Any other symbol: a named key, or the character it types (keypad characters as their plain
// counterparts, Latin-1 and Unicode symbols as their code points); nothing for the rest.
std::optional<Key> key_of(unsigned long keysym);

}  // namespace nimbrel::platform
