#pragma once

#include <functional>
#include <memory>

#include "base/exception_description.h"
#include "platform/key.h"

// The global input hook: system-wide keyboard and mouse listeners that only observe input
// (every application still receives every event) and run callbacks on threads of their own.
namespace nimbrel::platform {

enum class MouseButton { left, middle, right, other };

inline constexpr MouseButton MOUSE_MIDDLE = MouseButton::middle;

// Making a listener failed because this session offers no global input hook at all (no X
// display, or one without the RECORD extension). Trying again will not help.
class HookUnavailable : public Error {
public:
    using Error::Error;
};

// One listener thread. Made stopped; started once; a stopped or ended listener stays dead.
class Listener {
public:
    virtual ~Listener() = default;

    // A background listener is left to end with the process: dropping its last handle stops
    // it without waiting. A listener that is not marked stops and waits for its thread when
    // its last handle goes.
    virtual void mark_background() = 0;
    // Starts delivering events. Throws when the listener cannot run.
    virtual void start() = 0;
    // False once the listener was stopped or its thread ended for any reason.
    virtual bool is_alive() const = 0;
    // Stops delivery. Never waits for the listener's thread; when it returns, no callback of
    // this listener runs any more (one under way has finished). Never call it from a callback.
    virtual void stop() = 0;
};

class KeyboardListener : public Listener {
public:
    // The canonical form of a key reported by this listener (see canonical_key). May throw.
    virtual Key canonical(const Key& key) const { return canonical_key(key); }
};

class MouseListener : public Listener {};

using KeyCallback = std::function<void(const Key&)>;
// Pointer position in screen pixels, the button, and true for a press, false for a release.
using ClickCallback = std::function<void(int x, int y, MouseButton button, bool pressed)>;

class InputHook {
public:
    virtual ~InputHook() = default;

    // Each key event of the desktop reaches on_press or on_release on the listener's thread,
    // one at a time. A key's release reports the same Key as its press. Throws HookUnavailable
    // when the session has no global hook, another Error when making fails otherwise.
    virtual std::shared_ptr<KeyboardListener> make_keyboard_listener(KeyCallback on_press,
                                                                     KeyCallback on_release) = 0;
    // Each mouse button press and release of the desktop (not wheel steps) reaches on_click.
    virtual std::shared_ptr<MouseListener> make_mouse_listener(ClickCallback on_click) = 0;
};

// The hook of the platform Nimbrel was built for; defined by the platform's backend.
std::shared_ptr<InputHook> make_input_hook();

}  // namespace nimbrel::platform
