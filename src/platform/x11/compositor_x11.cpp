#include "platform/compositor.h"

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/x_error_trap.h"

namespace nimbrel::platform {
namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it draws
// (EWMH); the question is asked on a connection of our own, never on Qt's.
class X11Compositor : public Compositor {
public:
    X11Compositor()
    {
        if (Display* display = _connection.get()) {
            const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
            _selection = XInternAtom(display, name.c_str(), False);
        }
    }

    bool running() override
    {
        // Without an X display the windows are not on X11 (Wayland, say), where the display
        // server always composites.
        Display* display = _connection.get();
        if (!display || _connection.lost())
            return true;
        return XGetSelectionOwner(display, _selection) != None;
    }

private:
    XConnection _connection;
    Atom _selection = None;
};

}  // namespace

std::unique_ptr<Compositor> make_compositor()
{
    return std::make_unique<X11Compositor>();
}

}  // namespace nimbrel::platform
