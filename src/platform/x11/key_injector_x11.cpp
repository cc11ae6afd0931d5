// The paste chords on X11, sent through the XTEST extension on a connection of our own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_injector.h"
#include "platform/x11/x_error_trap.h"

namespace nimbrel {
namespace {

using platform::Key;
using platform::KeyName;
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
    bool press(const Key& key) override { return send_or_fail(key, true); }
    bool release(const Key& key) override { return send_or_fail(key, false); }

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

    bool send_or_fail(const Key& key, bool down)
    {
        try {
            send(key, down);
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }

    void send(const Key& key, bool down)
    {
        Display* dpy = display();
        KeyCode code = 0;
        const auto held = std::find_if(_pressed.begin(), _pressed.end(),
                                       [&](const auto& entry) { return entry.first == key; });
        if (!down && held != _pressed.end()) {
            // The release goes to the key code the press used, whatever the map says now.
            code = held->second;
        } else if (key.name == KeyName::character) {
            if (down)
                restore_borrowed_key();
            code = key_for_character(dpy, key.code);
        } else {
            const KeySym symbol = named_symbol(key.name);
            code = symbol == NoSymbol ? 0 : XKeysymToKeycode(dpy, symbol);
            if (code == 0)
                throw std::runtime_error("the keyboard map has no key " + platform::key_text(key));
        }
        XErrorTrap trap(dpy);
        const bool sent = XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime) != 0;
        const int error = trap.sync();
        if (!sent || error != 0)
            throw std::runtime_error("XTEST refused the key event (X error " + std::to_string(error)
                                     + ")");
        if (down && held == _pressed.end())
            _pressed.emplace_back(key, code);
        else if (!down && held != _pressed.end())
            _pressed.erase(held);
    }

    // The symbols of the keys a paste chord may name besides characters.
    static KeySym named_symbol(KeyName name)
    {
        switch (name) {
        case KeyName::ctrl: return XK_Control_L;
        case KeyName::shift: return XK_Shift_L;
        case KeyName::alt: return XK_Alt_L;
        case KeyName::insert: return XK_Insert;
        case KeyName::enter: return XK_Return;
        case KeyName::tab: return XK_Tab;
        case KeyName::space: return XK_space;
        case KeyName::esc: return XK_Escape;
        case KeyName::backspace: return XK_BackSpace;
        case KeyName::delete_key: return XK_Delete;
        case KeyName::home: return XK_Home;
        case KeyName::end: return XK_End;
        case KeyName::page_up: return XK_Page_Up;
        case KeyName::page_down: return XK_Page_Down;
        case KeyName::up: return XK_Up;
        case KeyName::down: return XK_Down;
        case KeyName::left: return XK_Left;
        case KeyName::right: return XK_Right;
        case KeyName::f1: return XK_F1;
        case KeyName::f2: return XK_F2;
        case KeyName::f3: return XK_F3;
        case KeyName::f4: return XK_F4;
        case KeyName::f5: return XK_F5;
        case KeyName::f6: return XK_F6;
        case KeyName::f7: return XK_F7;
        case KeyName::f8: return XK_F8;
        case KeyName::f9: return XK_F9;
        case KeyName::f10: return XK_F10;
        case KeyName::f11: return XK_F11;
        case KeyName::f12: return XK_F12;
        default: return NoSymbol;
        }
    }

    // The key that types `character` without Shift in the first group of the current map.
    // Layouts without it (a Russian layout has no "v") have none: then a key code no physical
    // key uses is mapped to it for the paste and given back at the next paste or when Nimbrel
    // ends. It is not given back right after the keystroke because applications read the new
    // map only when they handle the mapping notification, which may come after our release
    // event has been sent.
    KeyCode key_for_character(Display* dpy, std::uint32_t character)
    {
        // Latin-1 characters are their own key symbols; the rest of Unicode is offset.
        const KeySym wanted = character < 0x100 ? character : (0x01000000UL | character);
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
            if (lower == wanted)
                return static_cast<KeyCode>(code);
            bool unused = true;
            for (int i = 0; i < per_code; ++i)
                unused = unused && syms[i] == NoSymbol;
            if (unused)
                spare = code;
        }
        if (spare == 0)
            throw std::runtime_error("the keyboard map has no key for " + platform::key_text(Key::character(character))
                                     + " and no spare key code");
        KeySym lower = NoSymbol, upper = NoSymbol;
        XConvertCase(wanted, &lower, &upper);
        KeySym syms[2] = {lower, upper};
        XErrorTrap trap(dpy);
        XChangeKeyboardMapping(dpy, spare, 2, syms, 1);
        if (const int error = trap.sync())
            throw std::runtime_error("cannot map a spare key code for the paste (X error "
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
    // The keys of the chord under way that are down, with the key codes their presses used.
    std::vector<std::pair<Key, KeyCode>> _pressed;
};

}  // namespace

std::unique_ptr<KeyInjector> make_key_injector()
{
    return std::make_unique<X11KeyInjector>();
}

}  // namespace nimbrel
