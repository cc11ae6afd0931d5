#include "platform/window_system.h"

#include <windows.h>

namespace nimbrel {
namespace {

class WinWindowSystem : public WindowSystem {
public:
    WindowId focused_window() override
    {
        return reinterpret_cast<WindowId>(GetForegroundWindow());
    }

    bool force_foreground(WindowId window) override
    {
        return SetForegroundWindow(reinterpret_cast<HWND>(window)) != 0;
    }

    bool minimize(WindowId window) override
    {
        // ShowWindow answers whether the window was visible before, not whether it worked.
        ShowWindow(reinterpret_cast<HWND>(window), SW_MINIMIZE);
        return true;
    }
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system()
{
    return std::make_unique<WinWindowSystem>();
}

}  // namespace nimbrel
