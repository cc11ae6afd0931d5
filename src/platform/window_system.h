#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nimbrel {

// A native top-level window: an X11 Window or a Win32 HWND.
using WindowId = std::uint64_t;

// What kind of window a window is, as the system names it. On X11 the two halves of WM_CLASS:
// the instance name ("xterm") and the class ("XTerm"); on Windows the window class registered
// by the application ("ConsoleWindowClass"), with no instance name. Empty when unknown.
struct WindowClass {
    std::string instance;
    std::string name;
};

// A point on the screen, in pixels.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// What Nimbrel asks of the desktop's window management: which window has the focus, bringing a
// window to the foreground and minimising one. Failures are reported, never thrown.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The top-level window that has the keyboard focus now, or 0 when none or unknown.
    virtual WindowId focused_window() = 0;
    // Asks the system to make the window the foreground window (activated, with the focus).
    virtual bool force_foreground(WindowId window) = 0;
    // Minimises the window; false when the system cannot, so the caller falls back to Qt.
    virtual bool minimize(WindowId window) = 0;
    // The class of a top-level window; empty halves when the window is gone or has none.
    virtual WindowClass window_class(WindowId window) = 0;
    // Where the top-left corner of the window's own area is on the screen now, as the display
    // server has it; no value when the window is gone, or where nothing can differ from what the
    // toolkit knows.
    virtual std::optional<ScreenPoint> window_origin(WindowId window)
    {
        (void)window;
        return std::nullopt;
    }
    // Marks a top-level window as one that task bars and pagers leave out (a tool window of
    // the program's own). Made for a window about to be shown; false when it cannot be done.
    virtual bool keep_off_task_bar(WindowId window) = 0;
};

// The backend of this platform (defined by the backend chosen at link time).
std::unique_ptr<WindowSystem> make_window_system();

}  // namespace nimbrel
