#include "platform/window_system.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/x11/x_error_trap.h"

namespace nimbrel {
namespace {

// Window activation through the window manager's standard requests (EWMH), on a connection of
// its own so that Qt's connection is never touched from here. A window may vanish at any
// moment: the connection swallows the errors that follow.
class X11WindowSystem : public WindowSystem {
public:
    X11WindowSystem() : _display(_connection.get())
    {
        if (!_display)
            return;
        _root = DefaultRootWindow(_display);
        _net_active_window = XInternAtom(_display, "_NET_ACTIVE_WINDOW", False);
        _net_supporting_wm_check = XInternAtom(_display, "_NET_SUPPORTING_WM_CHECK", False);
        _wm_state = XInternAtom(_display, "WM_STATE", False);
        _timestamp_prop = XInternAtom(_display, "_NIMBREL_TIMESTAMP", False);
        _net_wm_state = XInternAtom(_display, "_NET_WM_STATE", False);
        _skip_taskbar = XInternAtom(_display, "_NET_WM_STATE_SKIP_TASKBAR", False);
        _skip_pager = XInternAtom(_display, "_NET_WM_STATE_SKIP_PAGER", False);
        XSetWindowAttributes attrs{};
        attrs.event_mask = PropertyChangeMask;
        _time_window = XCreateWindow(_display, _root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attrs);
    }

    ~X11WindowSystem() override
    {
        if (!_display)
            return;
        if (_time_window)
            XDestroyWindow(_display, _time_window);
    }

    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    WindowId focused_window() override
    {
        if (!_display)
            return 0;
        if (const Window active = window_property(_root, _net_active_window))
            return active;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(_display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return 0;
        return top_level(focus);
    }

    bool force_foreground(WindowId window) override
    {
        if (!_display || window == 0)
            return false;
        const Time time = server_time();
        if (window_manager_running()) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = static_cast<Window>(window);
            event.xclient.message_type = _net_active_window;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;  // source: a pager, which window managers obey at once
            event.xclient.data.l[1] = static_cast<long>(time);
            event.xclient.data.l[2] = static_cast<long>(window_property(_root, _net_active_window));
            const Status sent = XSendEvent(_display, _root, False,
                                           SubstructureRedirectMask | SubstructureNotifyMask,
                                           &event);
            XFlush(_display);
            return sent != 0;
        }
        // Without a window manager nobody else hands out the focus.
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(_display, static_cast<Window>(window), &attrs) ||
            attrs.map_state != IsViewable)
            return false;
        XRaiseWindow(_display, static_cast<Window>(window));
        XSetInputFocus(_display, static_cast<Window>(window), RevertToParent, time);
        XFlush(_display);
        return true;
    }

    bool minimize(WindowId window) override
    {
        if (!_display || window == 0 || !window_manager_running())
            return false;
        const Status ok = XIconifyWindow(_display, static_cast<Window>(window),
                                         DefaultScreen(_display));
        XFlush(_display);
        return ok != 0;
    }

    std::optional<ScreenPoint> window_origin(WindowId window) override
    {
        if (!_display || window == 0)
            return std::nullopt;
        platform::XErrorTrap trap(_display);
        int x = 0;
        int y = 0;
        Window child = 0;
        const Bool same_screen =
            XTranslateCoordinates(_display, static_cast<Window>(window), _root, 0, 0, &x, &y, &child);
        if (trap.sync() != 0 || !same_screen)
            return std::nullopt;
        return ScreenPoint{x, y};
    }

    WindowClass window_class(WindowId window) override
    {
        WindowClass found;
        if (!_display || window == 0)
            return found;
        // The focused window may be a frame or a child of the application's window: the one
        // that carries WM_STATE is the application's.
        Window client = static_cast<Window>(window);
        if (!has_wm_state(client))
            client = client_below(client, 0);
        XClassHint hint{};
        if (client != 0 && XGetClassHint(_display, client, &hint)) {
            if (hint.res_name)
                found.instance = hint.res_name;
            if (hint.res_class)
                found.name = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return found;
    }

    // EWMH: a client sets _NET_WM_STATE itself before it maps a window, and asks the window
    // manager to change it afterwards. The window manager drops the property when the window
    // is withdrawn, so this is done before every show. Qt merges its own states (above, modal)
    // with what it finds there when it maps the window.
    bool keep_off_task_bar(WindowId id) override
    {
        if (!_display || id == 0)
            return false;
        const Window window = static_cast<Window>(id);
        platform::XErrorTrap trap(_display);
        std::vector<Atom> states = atom_list(window, _net_wm_state);
        for (const Atom wanted : {_skip_taskbar, _skip_pager})
            if (std::find(states.begin(), states.end(), wanted) == states.end())
                states.push_back(wanted);
        XChangeProperty(_display, window, _net_wm_state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()),
                        static_cast<int>(states.size()));
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(_display, window, &attrs) && attrs.map_state != IsUnmapped &&
            window_manager_running()) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = _net_wm_state;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 1;  // add
            event.xclient.data.l[1] = static_cast<long>(_skip_taskbar);
            event.xclient.data.l[2] = static_cast<long>(_skip_pager);
            event.xclient.data.l[3] = 2;  // source: a pager
            XSendEvent(_display, _root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
        }
        // Settled at the server before Qt, on its own connection, maps the window.
        return trap.sync() == 0;
    }

private:
    std::vector<Atom> atom_list(Window window, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;
        if (XGetWindowProperty(_display, window, property, 0, 64, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (type == XA_ATOM && format == 32) {
                const auto* values = reinterpret_cast<const unsigned long*>(data);
                atoms.assign(values, values + count);
            }
            XFree(data);
        }
        return atoms;
    }

    // The first window below `window` that carries WM_STATE (a window manager's frame holds
    // the application's window), or 0.
    Window client_below(Window window, int depth)
    {
        if (depth > 4)
            return 0;
        const std::optional<TreeLinks> links = query_tree(window);
        if (!links)
            return 0;
        for (const Window child : links->children)
            if (has_wm_state(child))
                return child;
        for (const Window child : links->children)
            if (const Window found = client_below(child, depth + 1))
                return found;
        return 0;
    }

    struct TreeLinks {
        Window root = 0;
        Window parent = 0;
        std::vector<Window> children;
    };

    std::optional<TreeLinks> query_tree(Window window)
    {
        TreeLinks links;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(_display, window, &links.root, &links.parent, &children, &count))
            return std::nullopt;
        if (children) {
            links.children.assign(children, children + count);
            XFree(children);
        }
        return links;
    }

    Window window_property(Window window, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window value = 0;
        if (XGetWindowProperty(_display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (type == XA_WINDOW && format == 32 && count == 1)
                value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return value;
    }

    bool window_manager_running()
    {
        return window_property(_root, _net_supporting_wm_check) != 0;
    }

    bool has_wm_state(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(_display, window, _wm_state, 0, 0, False,
                                              AnyPropertyType, &type, &format, &count, &after,
                                              &data) == Success &&
                           type != None;
        if (data)
            XFree(data);
        return found;
    }

    // The application's top-level window holding `window`: the nearest ancestor that carries
    // WM_STATE, else the child of the root (the frame of a window manager that sets none).
    Window top_level(Window window)
    {
        Window current = window;
        for (int depth = 0; depth < 64; ++depth) {
            if (has_wm_state(current))
                return current;
            const std::optional<TreeLinks> links = query_tree(current);
            if (!links)
                return 0;
            if (links->parent == 0 || links->parent == links->root)
                return current;
            current = links->parent;
        }
        return 0;
    }

    // The X server's current time, from a property change on a window of our own (the way
    // ICCCM asks clients to obtain a time stamp).
    Time server_time()
    {
        if (!_time_window)
            return CurrentTime;
        XChangeProperty(_display, _time_window, _timestamp_prop, XA_INTEGER, 32, PropModeAppend,
                        nullptr, 0);
        XEvent event{};
        XWindowEvent(_display, _time_window, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    platform::XConnection _connection;
    Display* _display = nullptr;
    Window _root = 0;
    Window _time_window = 0;
    Atom _net_active_window = None;
    Atom _net_supporting_wm_check = None;
    Atom _wm_state = None;
    Atom _timestamp_prop = None;
    Atom _net_wm_state = None;
    Atom _skip_taskbar = None;
    Atom _skip_pager = None;
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system()
{
    return std::make_unique<X11WindowSystem>();
}

}  // namespace nimbrel
