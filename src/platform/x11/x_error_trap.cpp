#include "platform/x11/x_error_trap.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nimbrel::platform {

// The process-wide handlers and the traps open now, innermost last.
class XErrorRoutes {
public:
    static XErrorRoutes& instance()
    {
        static XErrorRoutes routes;
        return routes;
    }

    void add(XErrorTrap* trap)
    {
        install();
        std::lock_guard<std::mutex> lock(_mutex);
        // A connection lost before the trap opened stays lost.
        for (const XErrorTrap* outer : _traps) {
            if (outer->_display == trap->_display && outer->_lost)
                trap->_lost = true;
        }
        _traps.push_back(trap);
    }

    void remove(XErrorTrap* trap)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _traps.erase(std::find(_traps.begin(), _traps.end(), trap));
    }

private:
    void install()
    {
        std::call_once(_installed, [this] {
            _previous_error = XSetErrorHandler(&XErrorRoutes::on_error);
            _previous_io_error = XSetIOErrorHandler(&XErrorRoutes::on_io_error);
        });
    }

    // The innermost trap of the connection; false when the connection has none.
    template <class Action>
    bool route(Display* display, Action action)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = std::find_if(_traps.rbegin(), _traps.rend(),
                                     [display](const XErrorTrap* t) { return t->_display == display; });
        if (it == _traps.rend())
            return false;
        action(**it);
        return true;
    }

    static int on_error(Display* display, XErrorEvent* event)
    {
        XErrorRoutes& routes = instance();
        if (routes.route(display, [event](XErrorTrap& trap) {
                int none = 0;
                trap._first_error.compare_exchange_strong(none, event->error_code);
            }))
            return 0;
        return routes._previous_error ? routes._previous_error(display, event) : 0;
    }

    static int on_io_error(Display* display)
    {
        XErrorRoutes& routes = instance();
        // Every trap of a lost connection learns of it, the outer ones too.
        bool ours = false;
        {
            std::lock_guard<std::mutex> lock(routes._mutex);
            for (XErrorTrap* trap : routes._traps) {
                if (trap->_display == display) {
                    trap->_lost = true;
                    ours = true;
                }
            }
        }
        // Returning lets Xlib mark the connection dead and fail the call under way; the
        // connection's exit handler then returns too.
        if (ours)
            return 0;
        return routes._previous_io_error ? routes._previous_io_error(display) : 0;
    }

    std::once_flag _installed;
    std::mutex _mutex;
    std::vector<XErrorTrap*> _traps;
    XErrorHandler _previous_error = nullptr;
    XIOErrorHandler _previous_io_error = nullptr;
};

XErrorTrap::XErrorTrap(Display* display) : _display(display)
{
    XSync(_display, False);
    XErrorRoutes::instance().add(this);
}

XErrorTrap::~XErrorTrap()
{
    XErrorRoutes::instance().remove(this);
}

int XErrorTrap::sync()
{
    if (!_lost)
        XSync(_display, False);
    return _first_error;
}

XConnection::XConnection(const char* name) : _display(XOpenDisplay(name))
{
    if (!_display)
        return;
    // Xlib's default ends the process when the server goes away; this connection only stops.
    XSetIOErrorExitHandler(_display, [](Display*, void*) {}, nullptr);
    _trap = std::make_unique<XErrorTrap>(_display);
}

XConnection::~XConnection()
{
    if (!_display)
        return;
    // A server that went away may not have been noticed on this connection yet: ask first.
    if (!_trap->connection_lost())
        XSync(_display, False);
    if (!_trap->connection_lost())
        XCloseDisplay(_display);
}

}  // namespace nimbrel::platform
