#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "hotkey/atomic_handle.h"
#include "hotkey/hotkey_signal.h"
#include "platform/combination_matcher.h"
#include "platform/input_hook.h"

class QTimer;

// Watches the whole desktop's keyboard or mouse through the global input hook and turns the
// chosen gesture ("double_alt", "middle_click" or "custom") into one emission of
// signal->triggered(). Lives on the interface thread; its callbacks run on the hook's threads.
//
// The configuration that callbacks read (hotkey_id, target_keys, _combo_hotkey, _kb_listener,
// _mouse_listener) is replaced whole on the interface thread through atomic handles. The tap
// state (last_release, other_pressed) belongs to the keyboard callbacks alone.
class HotkeyListener {
public:
    // An empty `hid` arms DEFAULT_HOTKEY. `custom_combo` is used only for "custom". Starts a
    // listener of the hook at once; a failure to make it propagates, except when the session
    // has no hook at all, which is logged once and leaves the listener idle.
    HotkeyListener(const std::string& hid, const std::string& custom_combo,
                   std::shared_ptr<nimbrel::platform::InputHook> hook,
                   nimbrel::Clock clock = nimbrel::system_time);
    ~HotkeyListener();
    HotkeyListener(const HotkeyListener&) = delete;
    HotkeyListener& operator=(const HotkeyListener&) = delete;

    // Arms gesture `hid` and replaces the running listener. Leaves the tap state alone.
    void set_hotkey(const std::string& hid, const std::string& custom_combo = {});
    // Replaces the running listener and starts the watchdog (every WATCHDOG_MS).
    void start();

    static constexpr int WATCHDOG_MS = 3000;
    // Releases of clean taps less than this apart (seconds) make a double tap.
    static constexpr double DOUBLE_TAP_S = 0.5;

    std::unique_ptr<HotkeySignal> signal;
    double last_release = 0;
    bool other_pressed = false;
    nimbrel::AtomicHandle<nimbrel::platform::KeyboardListener> _kb_listener;
    nimbrel::AtomicHandle<nimbrel::platform::MouseListener> _mouse_listener;
    nimbrel::AtomicHandle<nimbrel::platform::CombinationMatcher> _combo_hotkey;
    nimbrel::AtomicHandle<const std::string> hotkey_id;
    nimbrel::AtomicHandle<const std::vector<nimbrel::platform::Key>> target_keys;
    std::unique_ptr<QTimer> _timer;

    // One watchdog tick: replaces a dead listener of the kind the gesture needs.
    void _check();
    void _restart_listeners();
    bool _is_target(const nimbrel::platform::Key& key) const;
    void _on_press(const nimbrel::platform::Key& key);
    void _on_release(const nimbrel::platform::Key& key);
    void _on_click(int x, int y, nimbrel::platform::MouseButton button, bool pressed);

private:
    std::shared_ptr<nimbrel::platform::KeyboardListener> _start_keyboard_listener();
    std::shared_ptr<nimbrel::platform::MouseListener> _start_mouse_listener();
    void _report_unavailable(const nimbrel::platform::HookUnavailable& error);

    std::shared_ptr<nimbrel::platform::InputHook> _hook;
    nimbrel::Clock _clock;
    // The session has no global input hook; said once in the log, then left alone.
    bool _hook_unavailable = false;
};

