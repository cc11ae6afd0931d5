#pragma once

#include <memory>
#include <vector>

#include "platform/key.h"

namespace nimbrel {

// Synthetic key events sent to whatever window has the keyboard focus: the paste keystrokes.
//
// Callers see one operation, `send_paste`, whose result tells them what to do next; a backend
// supplies the three primitives below it. Nothing here throws.
class KeyInjector {
public:
    // A chord: the modifiers in the order they are pressed, then the key itself.
    using Chord = std::vector<platform::Key>;

    enum class Result {
        Ok,      // the chord went out
        Retry,   // nothing was sent: the user still holds a modifier; ask again shortly
        Failed,  // the chord could not be sent (every key pressed was released again)
    };

    // Whether a modifier the user still holds makes the paste wait (Retry) or go out all the
    // same (once the caller has waited long enough).
    enum class HeldModifiers { Wait, Ignore };

    virtual ~KeyInjector() = default;

    // The paste chord most applications read: Ctrl+V.
    static const Chord& ctrl_v();

    // Sends a paste chord: presses its keys in order, then releases them in the reverse order,
    // without pauses. Every key pressed is released again whatever fails on the way; a release
    // that fails is tried once more. An empty chord is Failed.
    Result send_paste(HeldModifiers held, const Chord& chord = ctrl_v());

protected:
    // Each sends one event for a key in the canonical form (generic modifiers, lower-case
    // characters); false when it could not be sent.
    virtual bool press(const platform::Key& key) = 0;
    virtual bool release(const platform::Key& key) = 0;
    // True while the user physically holds a modifier (Ctrl, Alt, Shift, Super) down; false when
    // that cannot be told, so that a paste is not held up for nothing.
    virtual bool modifiers_held() = 0;
    // Readies the keys of `chord` before the first of them goes down (a backend that must change
    // the keyboard map for one does it here, while no key of ours is held); false when one of
    // them cannot be typed, and then nothing is pressed.
    virtual bool prepare(const Chord& chord);

private:
    bool release_surely(const platform::Key& key);
};

// The backend of this platform (defined by the backend chosen at link time).
std::unique_ptr<KeyInjector> make_key_injector();

}  // namespace nimbrel
