#include "platform/window_system.h"

#include <windows.h>

#include "base/wide_text.h"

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
        const HWND target = reinterpret_cast<HWND>(window);
        if (!IsWindow(target))
            return false;
        if (SetForegroundWindow(target))
            return true;
        // Windows hands the foreground only to the process that had the last input. Joining the
        // input queue of the window in front for a moment lends us its right to do so.
        const DWORD self = GetCurrentThreadId();
        const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        const bool attached = front != 0 && front != self && AttachThreadInput(self, front, TRUE);
        BringWindowToTop(target);
        const bool done = SetForegroundWindow(target) != 0;
        if (attached)
            AttachThreadInput(self, front, FALSE);
        return done || GetForegroundWindow() == target;
    }

    bool minimize(WindowId window) override
    {
        const HWND target = reinterpret_cast<HWND>(window);
        if (!IsWindow(target))
            return false;
        // ShowWindow answers whether the window was visible before, not whether it worked.
        ShowWindow(target, SW_MINIMIZE);
        return true;
    }

    // Qt gives its tool and tool-tip windows WS_EX_TOOLWINDOW, which the task bar leaves out.
    bool keep_off_task_bar(WindowId) override { return true; }

    WindowClass window_class(WindowId window) override
    {
        WindowClass found;
        const HWND target = reinterpret_cast<HWND>(window);
        if (!IsWindow(target))
            return found;
        // Class names are at most 256 characters long.
        wchar_t name[257] = {};
        const int length = GetClassNameW(target, name, 257);
        if (length > 0)
            found.name = from_wide(std::wstring_view(name, static_cast<std::size_t>(length)));
        return found;
    }
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system()
{
    return std::make_unique<WinWindowSystem>();
}

}  // namespace nimbrel
