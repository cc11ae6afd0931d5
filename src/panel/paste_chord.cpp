/*
 * Chooses the keys that paste into a window, from the window's class. The user's overrides are
 * tried first, then the built-in terminal table, then Ctrl+V. Override strings and table strings
 * both go through read_chord, and chord_of turns the parsed keys into a PasteChord. chord_of flags
 * the chord for the PRIMARY selection only when it is exactly Shift followed by Insert.
 */
#include "panel/paste_chord.h"

#include <algorithm>
#include <optional>

#include "base/ascii_case.h"
#include "base/error_log.h"
#include "platform/key_combination.h"

namespace nimbrel {

using platform::Key;
using platform::KeyName;

namespace {

constexpr const char CTRL_SHIFT_V[] = "<ctrl>+<shift>+v";
constexpr const char SHIFT_INSERT[] = "<shift>+<insert>";

// An empty class names no window, so an override with an empty class is passed over. Otherwise a
// window matches when either half of its WM_CLASS equals the class, ignoring ASCII case: "XTerm"
// matches "xterm".
bool names(const WindowClass& window, const std::string& window_class)
{
    return !window_class.empty() && (equal_ignoring_ascii_case(window.name, window_class) ||
                                     equal_ignoring_ascii_case(window.instance, window_class));
}

// A combination that ends in a key other than a modifier; no value for anything else.
std::optional<KeyInjector::Chord> read_chord(const std::string& combination)
{
    // A parse error and a chord that ends in a modifier both give no value, so "<ctrl>+<shift>" is
    // rejected even though it parses.
    KeyInjector::Chord keys;
    try {
        keys = platform::parse_combination(combination);
    } catch (const platform::CombinationError&) {
        return std::nullopt;
    }
    if (keys.empty() || platform::is_modifier(keys.back()))
        return std::nullopt;
    return keys;
}

// Only the exact sequence Shift, Insert sets primary_selection. "<shift>+<insert>" gives true and
// "<ctrl>+<shift>+v" gives false.
PasteChord chord_of(KeyInjector::Chord keys)
{
    const bool shift_insert =
        keys == KeyInjector::Chord{Key::named(KeyName::shift), Key::named(KeyName::insert)};
    return PasteChord{std::move(keys), shift_insert};
}

}  // namespace

// Looked up in order, and the first row whose class names the window wins. Each combination here
// must parse to a chord that ends in an ordinary key, because paste_chord_for uses its result
// without a check.
const std::vector<TerminalPasteKeys> TERMINAL_PASTE_KEYS = {
    // The X terminals of old paste the PRIMARY selection on Shift+Insert and have no
    // clipboard paste chord unless configured.
    {"xterm", SHIFT_INSERT},
    {"uxterm", SHIFT_INSERT},
    {"urxvt", SHIFT_INSERT},
    {"rxvt", SHIFT_INSERT},
    {"rxvt-unicode", SHIFT_INSERT},
    {"aterm", SHIFT_INSERT},
    {"eterm", SHIFT_INSERT},
    // The others paste the clipboard on Ctrl+Shift+V.
    {"gnome-terminal", CTRL_SHIFT_V},
    {"gnome-terminal-server", CTRL_SHIFT_V},
    {"kgx", CTRL_SHIFT_V},
    {"org.gnome.console", CTRL_SHIFT_V},
    {"org.gnome.ptyxis", CTRL_SHIFT_V},
    {"konsole", CTRL_SHIFT_V},
    {"yakuake", CTRL_SHIFT_V},
    {"alacritty", CTRL_SHIFT_V},
    {"kitty", CTRL_SHIFT_V},
    {"tilix", CTRL_SHIFT_V},
    {"terminator", CTRL_SHIFT_V},
    {"xfce4-terminal", CTRL_SHIFT_V},
    {"org.wezfurlong.wezterm", CTRL_SHIFT_V},
    {"wezterm", CTRL_SHIFT_V},
    {"mate-terminal", CTRL_SHIFT_V},
    {"lxterminal", CTRL_SHIFT_V},
    {"qterminal", CTRL_SHIFT_V},
    {"terminology", CTRL_SHIFT_V},
    {"sakura", CTRL_SHIFT_V},
    {"guake", CTRL_SHIFT_V},
    {"tilda", CTRL_SHIFT_V},
    {"termite", CTRL_SHIFT_V},
    {"roxterm", CTRL_SHIFT_V},
    {"st", CTRL_SHIFT_V},
    {"st-256color", CTRL_SHIFT_V},
    {"foot", CTRL_SHIFT_V},
    {"deepin-terminal", CTRL_SHIFT_V},
    {"io.elementary.terminal", CTRL_SHIFT_V},
    {"cool-retro-term", CTRL_SHIFT_V},
    {"com.mitchellh.ghostty", CTRL_SHIFT_V},
    {"contour", CTRL_SHIFT_V},
    {"hyper", CTRL_SHIFT_V},
    {"tabby", CTRL_SHIFT_V},
};

PasteChord paste_chord_for(const WindowClass& window, const PasteKeyOverrides& overrides)
{
    // Overrides are tried in their stored order. If an entry for the window's class cannot be
    // read, it is logged and the search goes on, so a later readable entry for the same class, or
    // the table, still applies.
    for (const auto& [window_class, combination] : overrides) {
        if (!names(window, window_class))
            continue;
        if (std::optional<KeyInjector::Chord> keys = read_chord(combination))
            return chord_of(std::move(*keys));
        log_error("The paste keys \"" + combination + "\" set for windows of class \"" + window_class
                  + "\" cannot be read; the built-in ones are used");
    }
    // The table is reached only when no override matched and was readable.
    for (const TerminalPasteKeys& row : TERMINAL_PASTE_KEYS) {
        if (names(window, row.window_class))
            return chord_of(*read_chord(row.combination));
    }
    // The fallback for every other window. This includes a window whose class is empty because
    // none could be read.
    return chord_of(KeyInjector::ctrl_v());
}

}  // namespace nimbrel
