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

    // Every key code of the chord is found, and a key code lent, before the first key goes
    // down. A change of the keyboard map makes many applications (kitty, GLFW, SDL) build their
    // keyboard state anew with no modifier held: one made between the Ctrl press and the "v"
    // would turn Ctrl+Shift+V into a plain "v".
    bool prepare(const Chord& chord) override
    {
        _codes.clear();
        try {
            Display* dpy = display();
            for (const Key& key : chord)
                _codes.emplace_back(key, code_for(dpy, key));
            return true;
        } catch (const std::runtime_error&) {
            _codes.clear();
            return false;
        }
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

    static const std::pair<Key, KeyCode>* find(const std::vector<std::pair<Key, KeyCode>>& codes,
                                               const Key& key)
    {
        const auto it = std::find_if(codes.begin(), codes.end(),
                                     [&](const auto& entry) { return entry.first == key; });
        return it == codes.end() ? nullptr : &*it;
    }

    void send(const Key& key, bool down)
    {
        Display* dpy = display();
        const auto* held = find(_pressed, key);
        KeyCode code = 0;
        if (!down && held) {
            // The release goes to the key code the press used, whatever the map says now.
            code = held->second;
        } else if (const auto* prepared = find(_codes, key)) {
            code = prepared->second;
        } else {
            code = code_for(dpy, key);
        }
        XErrorTrap trap(dpy);
        const bool sent = XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime) != 0;
        const int error = trap.sync();
        if (!sent || error != 0)
            throw std::runtime_error("XTEST refused the key event (X error " + std::to_string(error)
                                     + ")");
        if (down && !held) {
            _pressed.emplace_back(key, code);
        } else if (!down && held) {
            _pressed.erase(_pressed.begin() + (held - _pressed.data()));
        }
    }

    KeyCode code_for(Display* dpy, const Key& key)
    {
        if (key.name == KeyName::character)
            return key_for_character(dpy, key.code);
        const KeySym symbol = named_symbol(key.name);
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(dpy, symbol);
        if (code == 0)
            throw std::runtime_error("the keyboard map has no key " + platform::key_text(key));
        return code;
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
    // key uses is lent to it, and stays lent, so that the next paste finds it without changing
    // the map again; the same code serves the next character that needs one, and it is given
    // back when Nimbrel ends.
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
        const auto symbols_of = [&](int code) { return map.get() + (code - min_code) * per_code; };
        // A lent code still holds what we put there unless the layout was replaced since.
        if (_borrowed != 0 && (_borrowed < min_code || _borrowed > max_code ||
                               symbols_of(_borrowed)[0] != _borrowed_symbol))
            _borrowed = 0;
        int spare = _borrowed;
        for (int code = min_code; code <= max_code; ++code) {
            const KeySym* syms = symbols_of(code);
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(syms[0], &lower, &upper);
            if (lower == wanted)
                return static_cast<KeyCode>(code);
            bool unused = true;
            for (int i = 0; i < per_code; ++i)
                unused = unused && syms[i] == NoSymbol;
            if (unused && _borrowed == 0)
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
        _borrowed_symbol = lower;
        return _borrowed;
    }

    void restore_borrowed_key()
    {
        if (_borrowed == 0)
            return;
        Display* dpy = _connection->get();
        int per_code = 0;
        std::unique_ptr<KeySym, XFreer> syms(XGetKeyboardMapping(dpy, _borrowed, 1, &per_code));
        // A layout set since may use the code for a key of its own: that one stays.
        if (syms && per_code >= 1 && syms.get()[0] == _borrowed_symbol) {
            KeySym none[1] = {NoSymbol};
            XErrorTrap trap(dpy);
            XChangeKeyboardMapping(dpy, _borrowed, 1, none, 1);
            trap.sync();
        }
        _borrowed = 0;
    }

    std::unique_ptr<XConnection> _connection;
    KeyCode _borrowed = 0;
    KeySym _borrowed_symbol = NoSymbol;  // what the lent code types
    // The key codes of the chord being sent, found before its first press.
    std::vector<std::pair<Key, KeyCode>> _codes;
    // The keys of the chord under way that are down, with the key codes their presses used.
    std::vector<std::pair<Key, KeyCode>> _pressed;
};

}  // namespace

std::unique_ptr<KeyInjector> make_key_injector()
{
    return std::make_unique<X11KeyInjector>();
}

}  // namespace nimbrel
