/*
 * Fake input hook and listeners for tests. The hook makes listeners on demand and keeps each one
 * in its keyboards or mice vector. It can be told to throw on the next few attempts to make a
 * listener. Tests push presses, releases and clicks through the hook, which hands each event to
 * every recorded listener of that kind. A listener runs its stored callback on the caller's
 * thread, and only while it is started, not stopped and not dead.
 */
#include "fakes/input_hook_fake.h"

#include <algorithm>
#include <utility>

namespace nimbrel::platform {

FakeKeyboardListener::FakeKeyboardListener(KeyCallback on_press, KeyCallback on_release)
    : on_press_(std::move(on_press)), on_release_(std::move(on_release))
{
}

void FakeKeyboardListener::start()
{
    // A second start() on the same listener throws Error. Because started stays true after stop(),
    // a stopped listener cannot be started again either.
    if (started)
        throw Error("a listener starts only once");
    started = true;
}

void FakeKeyboardListener::stop()
{
    stopped = true;
}

Key FakeKeyboardListener::canonical(const Key& key) const
{
    // With fail_canonical set, every call throws; otherwise the base class's canonical form is
    // returned as is.
    if (fail_canonical)
        throw Error("canonical form failed");
    return KeyboardListener::canonical(key);
}

bool FakeKeyboardListener::press(const Key& key)
{
    // A listener that was never started, or is stopped or dead, drops the event and reports false;
    // otherwise the callback runs synchronously, before this returns.
    if (!is_alive())
        return false;
    on_press_(key);
    return true;
}

bool FakeKeyboardListener::release(const Key& key)
{
    if (!is_alive())
        return false;
    on_release_(key);
    return true;
}

FakeMouseListener::FakeMouseListener(ClickCallback on_click) : on_click_(std::move(on_click)) {}

void FakeMouseListener::start()
{
    if (started)
        throw Error("a listener starts only once");
    started = true;
}

void FakeMouseListener::stop()
{
    stopped = true;
}

bool FakeMouseListener::click(int x, int y, MouseButton button, bool pressed)
{
    if (!is_alive())
        return false;
    on_click_(x, y, button, pressed);
    return true;
}

void FakeInputHook::fail_next(int n, bool unavailable)
{
    failures_ = n;
    unavailable_ = unavailable;
}

void FakeInputHook::maybe_fail()
{
    // Counts down the failures booked by fail_next. With n = 2, the first two make_* calls throw
    // and the third succeeds. unavailable_ chooses HookUnavailable over the plain Error for all of
    // them.
    if (failures_ <= 0)
        return;
    --failures_;
    if (unavailable_)
        throw HookUnavailable("no global input hook in this session");
    throw Error("the hook refused a new listener");
}

std::shared_ptr<KeyboardListener> FakeInputHook::make_keyboard_listener(KeyCallback on_press,
                                                                       KeyCallback on_release)
{
    // Throwing before push_back means a failed attempt records no listener.
    maybe_fail();
    keyboards.push_back(
        std::make_shared<FakeKeyboardListener>(std::move(on_press), std::move(on_release)));
    return keyboards.back();
}

std::shared_ptr<MouseListener> FakeInputHook::make_mouse_listener(ClickCallback on_click)
{
    maybe_fail();
    mice.push_back(std::make_shared<FakeMouseListener>(std::move(on_click)));
    return mice.back();
}

FakeKeyboardListener* FakeInputHook::keyboard() const
{
    // The newest listener, which may already be stopped or dead.
    return keyboards.empty() ? nullptr : keyboards.back().get();
}

FakeMouseListener* FakeInputHook::mouse() const
{
    return mice.empty() ? nullptr : mice.back().get();
}

int FakeInputHook::alive_keyboards() const
{
    return int(std::count_if(keyboards.begin(), keyboards.end(),
                             [](const auto& l) { return l->is_alive(); }));
}

int FakeInputHook::alive_mice() const
{
    return int(std::count_if(mice.begin(), mice.end(), [](const auto& l) { return l->is_alive(); }));
}

void FakeInputHook::press(const Key& key)
{
    // Every recorded listener is fed, stopped and dead ones included; each one's own is_alive()
    // check drops the event.
    for (const auto& l : keyboards)
        l->press(key);
}

void FakeInputHook::release(const Key& key)
{
    for (const auto& l : keyboards)
        l->release(key);
}

void FakeInputHook::tap(const Key& key)
{
    press(key);
    release(key);
}

void FakeInputHook::click(MouseButton button, bool pressed)
{
    // Clicks always land at (10, 20); only the button and the press state vary.
    for (const auto& l : mice)
        l->click(10, 20, button, pressed);
}

}  // namespace nimbrel::platform
