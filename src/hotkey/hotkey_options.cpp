/*
 * Holds the table of built-in gestures and looks a gesture up by its id.
 */
#include "hotkey/hotkey_options.h"

const std::vector<HotkeyOption> HOTKEY_OPTIONS = {
    {"double_alt", "双击 Alt", {nimbrel::platform::KEY_ALT_L, nimbrel::platform::KEY_ALT_R}},
    {"middle_click", "鼠标中键", {}},
};

const HotkeyOption* find_hotkey_option(const std::string& id)
{
    // A linear scan; "custom" has no row, so it ends at nullptr like any unknown id.
    for (const HotkeyOption& option : HOTKEY_OPTIONS) {
        if (option.id == id)
            return &option;
    }
    return nullptr;
}

