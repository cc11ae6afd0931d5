// The paste keystrokes on Windows, sent with SendInput to whatever window has the focus.
#include "platform/key_injector.h"

#include <windows.h>

#include <initializer_list>

namespace nimbrel {
namespace {

// Applications match Ctrl+V by the virtual key, which every layout, Latin or not, gives to the
// same physical key: no layout look-up is needed.
WORD virtual_key(KeyInjector::Key key)
{
    return key == KeyInjector::Key::Control ? VK_CONTROL : WORD('V');
}

class WinKeyInjector : public KeyInjector {
protected:
    bool press(Key key) override { return send(key, true); }
    bool release(Key key) override { return send(key, false); }

    bool modifiers_held() override
    {
        for (const int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN}) {
            if (GetAsyncKeyState(vk) & 0x8000)
                return true;
        }
        return false;
    }

private:
    static bool send(Key key, bool down)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtual_key(key);
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(input.ki.wVk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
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
