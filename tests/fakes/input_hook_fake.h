#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/input_hook.h"

namespace nimbrel::platform {

// Listener of the fake hook: the test feeds its events on the test's own thread.
class FakeKeyboardListener : public KeyboardListener {
public:
    FakeKeyboardListener(KeyCallback on_press, KeyCallback on_release);

    void mark_background() override { background = true; }
    void start() override;
    bool is_alive() const override { return started && !stopped && !died; }
    void stop() override;
    Key canonical(const Key& key) const override;

    // Runs the callback as the hook's thread would; a dead listener delivers nothing.
    // Returns whether the event was delivered.
    bool press(const Key& key);
    bool release(const Key& key);
    // The listener's thread ends on its own.
    void die() { died = true; }

    bool background = false;
    bool started = false;
    bool stopped = false;
    bool died = false;
    // Makes canonical() throw, as a real hook may.
    bool fail_canonical = false;

private:
    KeyCallback on_press_;
    KeyCallback on_release_;
};

class FakeMouseListener : public MouseListener {
public:
    explicit FakeMouseListener(ClickCallback on_click);

    void mark_background() override { background = true; }
    void start() override;
    bool is_alive() const override { return started && !stopped && !died; }
    void stop() override;

    bool click(int x, int y, MouseButton button, bool pressed);
    void die() { died = true; }

    bool background = false;
    bool started = false;
    bool stopped = false;
    bool died = false;

private:
    ClickCallback on_click_;
};

// Records every listener it makes, so that tests can feed events, end listeners and count
// them; making can be made to fail.
class FakeInputHook : public InputHook {
public:
    std::shared_ptr<KeyboardListener> make_keyboard_listener(KeyCallback on_press,
                                                             KeyCallback on_release) override;
    std::shared_ptr<MouseListener> make_mouse_listener(ClickCallback on_click) override;

    // The next `n` attempts to make a listener throw nimbrel::Error, or HookUnavailable.
    void fail_next(int n, bool unavailable = false);

    // The listener made last, or nullptr.
    FakeKeyboardListener* keyboard() const;
    FakeMouseListener* mouse() const;
    // Alive listeners of each kind.
    int alive_keyboards() const;
    int alive_mice() const;

    // Feed the alive keyboard listeners (at most one in practice); a tap is press + release.
    void press(const Key& key);
    void release(const Key& key);
    void tap(const Key& key);
    void click(MouseButton button, bool pressed);

    std::vector<std::shared_ptr<FakeKeyboardListener>> keyboards;
    std::vector<std::shared_ptr<FakeMouseListener>> mice;

private:
    void maybe_fail();

    int failures_ = 0;
    bool unavailable_ = false;
};

}  // namespace nimbrel::platform
