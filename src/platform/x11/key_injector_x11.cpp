// The paste keystrokes on X11, sent through the XTEST extension on a connection of our own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/key_injector.h"
#include "platform/x11/x_error_trap.h"

namespace nimbrel {
namespace {

using platform::XConnection;
using platform::XErrorTrap;


struct XFreer {
    void operator()(void* data) const { XFree(data); }
};

class X11KeyInjector : public KeyInjector {
public:
    ~X11KeyInjector() override
    {
        if (_connection)
            restore_borrowed_key();
    }

protected:
    bool press(Key key) override { return send_or_fail(key, true); }
    bool release(Key key) override { return send_or_fail(key, false); }

    bool modifiers_held() override
    {
        Display* dpy = nullptr;
        try {
            dpy = display();
        } catch (const std::runtime_error&) {
            return false;  // the paste itself will fail and say so
        }
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        std::unique_ptr<XModifierKeymap, int (*)(XModifierKeymap*)> map(XGetModifierMapping(dpy),
                                                                         &XFreeModifiermap);
        if (!map)
            return false;
        for (int modifier = 0; modifier < 8; ++modifier) {
            // Caps Lock is a latch, not a key the user keeps holding for a shortcut.
            if (modifier == LockMapIndex)
                continue;
            for (int i = 0; i < map->max_keypermod; ++i) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
                if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
                    return true;
            }
        }
        return false;
    }

private:
    Display* display()
    {
        if (_connection)
            return _connection->get();
        auto opened = std::make_unique<XConnection>();
        if (!opened->get())
            throw std::runtime_error("cannot open the X display");
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(opened->get(), &event_base, &error_base, &major, &minor))
            throw std::runtime_error("the X server has no XTEST extension");
        _connection = std::move(opened);
        return _connection->get();
    }

    bool send_or_fail(Key key, bool down)
    {
        try {
            send(key, down);
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }

    void send(Key key, bool down)
    {
        Display* dpy = display();
        KeyCode code = 0;
        if (key == Key::Control) {
            code = XKeysymToKeycode(dpy, XK_Control_L);
            if (code == 0)
                throw std::runtime_error("the keyboard map has no Control key");
        } else if (down) {
            restore_borrowed_key();
            code = key_for_v(dpy);
            _pressed_v = code;
        } else {
            code = _pressed_v != 0 ? _pressed_v : key_for_v(dpy);
        }
        XErrorTrap trap(dpy);
        const bool sent = XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime) != 0;
        const int error = trap.sync();
        if (!sent || error != 0)
            throw std::runtime_error("XTEST refused the key event (X error " + std::to_string(error)
                                     + ")");
    }

    // The key that types "v" without Shift in the first group of the current map. Layouts without
    // a Latin group have none: then a key code no physical key uses is mapped to "v" for the
    // paste and given back at the next paste or when Nimbrel ends. It is not given back right
    // after the keystroke because applications read the new map only when they handle the
    // mapping notification, which may come after our release event has been sent.
    KeyCode key_for_v(Display* dpy)
    {
        int min_code = 0, max_code = 0;
        XDisplayKeycodes(dpy, &min_code, &max_code);
        int per_code = 0;
        std::unique_ptr<KeySym, XFreer> map(
            XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_code), max_code - min_code + 1,
                                &per_code));
        if (!map || per_code < 1)
            throw std::runtime_error("cannot read the keyboard map");
        int spare = 0;
        for (int code = min_code; code <= max_code; ++code) {
            const KeySym* syms = map.get() + (code - min_code) * per_code;
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(syms[0], &lower, &upper);
            if (lower == XK_v)
                return static_cast<KeyCode>(code);
            bool unused = true;
            for (int i = 0; i < per_code; ++i)
                unused = unused && syms[i] == NoSymbol;
            if (unused)
                spare = code;
        }
        if (spare == 0)
            throw std::runtime_error("the keyboard map has no \"v\" and no spare key code");
        KeySym v_syms[2] = {XK_v, XK_V};
        XErrorTrap trap(dpy);
        XChangeKeyboardMapping(dpy, spare, 2, v_syms, 1);
        if (const int error = trap.sync())
            throw std::runtime_error("cannot map a spare key code to \"v\" (X error "
                                     + std::to_string(error) + ")");
        _borrowed = static_cast<KeyCode>(spare);
        return _borrowed;
    }

    void restore_borrowed_key()
    {
        if (_borrowed == 0)
            return;
        KeySym none[1] = {NoSymbol};
        XErrorTrap trap(_connection->get());
        XChangeKeyboardMapping(_connection->get(), _borrowed, 1, none, 1);
        trap.sync();
        _borrowed = 0;
    }

    std::unique_ptr<XConnection> _connection;
    KeyCode _borrowed = 0;
    KeyCode _pressed_v = 0;
};

}  // namespace

std::unique_ptr<KeyInjector> make_key_injector()
{
    return std::make_unique<X11KeyInjector>();
}

}  // namespace nimbrel
