// The paste keystrokes on Windows, sent with SendInput to whatever window has the focus.
#include "platform/key_injector.h"

#include <windows.h>

#include <initializer_list>

namespace nimbrel {
namespace {

using platform::Key;
using platform::KeyName;

// The virtual key of a chord's key; 0 when it has none. Applications match shortcuts by the
// virtual key, which every layout, Latin or not, gives to the same physical key for the letters
// and digits: no layout look-up is needed for those.
WORD virtual_key(const Key& key)
{
    switch (key.name) {
    case KeyName::ctrl: return VK_CONTROL;
    case KeyName::shift: return VK_SHIFT;
    case KeyName::alt: return VK_MENU;
    case KeyName::insert: return VK_INSERT;
    case KeyName::enter: return VK_RETURN;
    case KeyName::tab: return VK_TAB;
    case KeyName::space: return VK_SPACE;
    case KeyName::esc: return VK_ESCAPE;
    case KeyName::backspace: return VK_BACK;
    case KeyName::delete_key: return VK_DELETE;
    case KeyName::home: return VK_HOME;
    case KeyName::end: return VK_END;
    case KeyName::page_up: return VK_PRIOR;
    case KeyName::page_down: return VK_NEXT;
    case KeyName::up: return VK_UP;
    case KeyName::down: return VK_DOWN;
    case KeyName::left: return VK_LEFT;
    case KeyName::right: return VK_RIGHT;
    case KeyName::character:
        if (key.code >= U'a' && key.code <= U'z')
            return static_cast<WORD>(key.code - U'a' + 'A');
        if (key.code >= U'0' && key.code <= U'9')
            return static_cast<WORD>(key.code);
        if (key.code <= 0xFFFF) {
            const SHORT scan = VkKeyScanW(static_cast<WCHAR>(key.code));
            if (scan != -1)
                return static_cast<WORD>(scan & 0xFF);
        }
        return 0;
    default:
        if (key.name >= KeyName::f1 && key.name <= KeyName::f12)
            return static_cast<WORD>(VK_F1 + (static_cast<int>(key.name) - static_cast<int>(KeyName::f1)));
        return 0;
    }
}

// The keys of the navigation block, which share their scan codes with the number pad and are
// told apart from it by the extended flag.
bool is_extended(WORD vk)
{
    switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: return true;
    default: return false;
    }
}

class WinKeyInjector : public KeyInjector {
protected:
    bool press(const Key& key) override { return send(key, true); }
    bool release(const Key& key) override { return send(key, false); }

    bool modifiers_held() override
    {
        for (const int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN}) {
            if (GetAsyncKeyState(vk) & 0x8000)
                return true;
        }
        return false;
    }

private:
    static bool send(const Key& key, bool down)
    {
        const WORD vk = virtual_key(key);
        if (vk == 0)
            return false;
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (is_extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
        // Refused while another desktop has the input (a locked screen, a secure desktop).
        return SendInput(1, &input, sizeof input) == 1;
    }
};

}  // namespace

std::unique_ptr<KeyInjector> make_key_injector()
{
    return std::make_unique<WinKeyInjector>();
}

}  // namespace nimbrel
