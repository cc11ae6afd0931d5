#pragma once

#include <string>
#include <vector>

#include "platform/key.h"

// A built-in summoning gesture. `keys` are the keys whose double tap triggers it; empty for a
// gesture that is not a double tap.
struct HotkeyOption {
    std::string id;
    std::string label;
    std::vector<nimbrel::platform::Key> keys;
};

// The built-in gestures in the order the settings list them. "custom" has no row.
extern const std::vector<HotkeyOption> HOTKEY_OPTIONS;

inline constexpr char DEFAULT_HOTKEY[] = "double_alt";

// The row of `id`, or nullptr.
const HotkeyOption* find_hotkey_option(const std::string& id);

