#pragma once

#include <memory>

namespace nimbrel {

// Synthetic key events sent to whatever window has the keyboard focus: the paste keystrokes.
//
// Callers see one operation, `send_paste`, whose result tells them what to do next; a backend
// supplies the three primitives below it. Nothing here throws.
class KeyInjector {
public:
    enum class Key { Control, V };

    enum class Result {
        Ok,      // the chord went out
        Retry,   // nothing was sent: the user still holds a modifier; ask again shortly
        Failed,  // the chord could not be sent (every key pressed was released again)
    };

    // Whether a modifier the user still holds makes the paste wait (Retry) or go out all the
    // same (once the caller has waited long enough).
    enum class HeldModifiers { Wait, Ignore };

    virtual ~KeyInjector() = default;

    // Sends the paste chord: press Ctrl, press the key of "v", release it, release Ctrl, without
    // pauses. Every key pressed is released again whatever fails on the way; a release that
    // fails is tried once more.
    Result send_paste(HeldModifiers held);

protected:
    // Each sends one event; false when it could not be sent.
    virtual bool press(Key key) = 0;
    virtual bool release(Key key) = 0;
    // True while the user physically holds a modifier (Ctrl, Alt, Shift, Super) down; false when
    // that cannot be told, so that a paste is not held up for nothing.
    virtual bool modifiers_held() = 0;

private:
    bool release_surely(Key key);
};

// The backend of this platform (defined by the backend chosen at link time).
std::unique_ptr<KeyInjector> make_key_injector();

}  // namespace nimbrel
