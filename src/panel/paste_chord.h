#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/key_injector.h"
#include "platform/window_system.h"

namespace nimbrel {

// The keys that paste in a given window. Most applications paste on Ctrl+V; terminals read
// Ctrl+V as a key of its own (bash inserts the next key literally) and paste on Ctrl+Shift+V,
// or, in the older X terminals, on Shift+Insert from the PRIMARY selection.
struct PasteChord {
    KeyInjector::Chord keys;
    // The text must be in the PRIMARY selection as well as on the clipboard: Shift+Insert
    // reads PRIMARY in the X terminals, and the clipboard elsewhere.
    bool primary_selection = false;
};

// The terminals whose paste is not Ctrl+V, by window class (either half of WM_CLASS, any
// case), with the combination string (the hotkey's format) that pastes in them.
struct TerminalPasteKeys {
    const char* window_class;
    const char* combination;
};
extern const std::vector<TerminalPasteKeys> TERMINAL_PASTE_KEYS;

// Window class -> combination string, as the user's `paste_keys` setting holds them.
using PasteKeyOverrides = std::vector<std::pair<std::string, std::string>>;

// The chord for a window of class `window`: the user's entry for its class if one is readable
// (a combination that cannot be read is logged and passed over), else the terminal table's,
// else Ctrl+V.
PasteChord paste_chord_for(const WindowClass& window, const PasteKeyOverrides& overrides);

}  // namespace nimbrel
