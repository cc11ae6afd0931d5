#pragma once

#include <memory>

namespace nimbrel {

// Synthetic key events sent to whatever window has the keyboard focus: the paste keystrokes.
class KeyInjector {
public:
    enum class Key { Control, V };

    virtual ~KeyInjector() = default;

    // Each throws std::runtime_error (or a subclass) when the event cannot be sent.
    virtual void press(Key key) = 0;
    virtual void release(Key key) = 0;
    // True while the user physically holds a modifier (Ctrl, Alt, Shift, Super) down.
    virtual bool modifiers_held() = 0;
};

// The backend of this platform (defined by the backend chosen at link time).
std::unique_ptr<KeyInjector> make_key_injector();

}  // namespace nimbrel
