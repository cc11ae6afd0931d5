/*
 * Watches global input for the chosen hotkey and emits signal->triggered when it fires: a double
 * tap of a target key, a middle click, or a custom key combination. set_hotkey stores the hotkey
 * id, the target keys and an optional combination matcher in atomic handles, which the listener
 * callbacks read while the owner may replace them, then restarts the listeners. start() also runs
 * a watchdog timer that restarts a dead listener. Once the hook is reported unavailable, no
 * listener is started again.
 */
#include "hotkey/hotkey_listener.h"

#include <QTimer>

#include <algorithm>

#include "base/error_log.h"
#include "base/exception_description.h"
#include "hotkey/hotkey_options.h"
#include "platform/key_combination.h"

using nimbrel::log_error;
using nimbrel::describe_current_exception;
namespace platform = nimbrel::platform;
using platform::Key;

namespace {

const char MIDDLE_CLICK[] = "middle_click";
const char CUSTOM[] = "custom";

bool contains(const std::vector<Key>& keys, const Key& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

template <class L>
void stop_if_alive(const std::shared_ptr<L>& listener)
{
    // A null or already stopped listener is left alone.
    if (listener && listener->is_alive())
        listener->stop();
}

}  // namespace

HotkeyListener::HotkeyListener(const std::string& hid, const std::string& custom_combo,
                               std::shared_ptr<platform::InputHook> hook, nimbrel::Clock clock)
    : signal(std::make_unique<HotkeySignal>()),
      hotkey_id(std::make_shared<const std::string>()),
      target_keys(std::make_shared<const std::vector<Key>>()),
      _hook(std::move(hook)),
      _clock(std::move(clock))
{
    // An empty id means the default hotkey.
    set_hotkey(hid.empty() ? std::string(DEFAULT_HOTKEY) : hid, custom_combo);
}

HotkeyListener::~HotkeyListener()
{
    // After stop() no callback of the listener runs, so none can reach this object any more.
    stop_if_alive(_kb_listener.load());
    stop_if_alive(_mouse_listener.load());
}

void HotkeyListener::set_hotkey(const std::string& hid, const std::string& custom_combo)
{
    hotkey_id.store(std::make_shared<const std::string>(hid));
    // Cleared first, so a custom combination that fails to parse leaves no matcher, and the press
    // and release handlers fall back to the target keys.
    _combo_hotkey.store(nullptr);
    if (hid == CUSTOM && !custom_combo.empty()) {
        try {
            _combo_hotkey.store(std::make_shared<platform::CombinationMatcher>(
                platform::parse_combination(custom_combo),
                [this] { Q_EMIT signal->triggered(); }));
        } catch (...) {
            log_error("Failed to parse custom hotkey '" + custom_combo + "'");
        }
    }
    const HotkeyOption* option = find_hotkey_option(hid);
    // An id with no option falls back to the default option's keys.
    if (!option)
        option = find_hotkey_option(DEFAULT_HOTKEY);
    target_keys.store(std::make_shared<const std::vector<Key>>(option->keys));
    // Listeners restart on every change, since whether a mouse or a keyboard listener is needed
    // depends on the id.
    _restart_listeners();
}

void HotkeyListener::start()
{
    _restart_listeners();
    // The timer is created once; a later start() only restarts it and the listeners.
    if (!_timer) {
        _timer = std::make_unique<QTimer>();
        _timer->setInterval(WATCHDOG_MS);
        QObject::connect(_timer.get(), &QTimer::timeout, [this] { _check(); });
    }
    _timer->start();
}

std::shared_ptr<platform::KeyboardListener> HotkeyListener::_start_keyboard_listener()
{
    auto listener = _hook->make_keyboard_listener([this](const Key& key) { _on_press(key); },
                                                  [this](const Key& key) { _on_release(key); });
    listener->mark_background();
    listener->start();
    return listener;
}

std::shared_ptr<platform::MouseListener> HotkeyListener::_start_mouse_listener()
{
    auto listener = _hook->make_mouse_listener(
        [this](int x, int y, platform::MouseButton button, bool pressed) {
            _on_click(x, y, button, pressed);
        });
    listener->mark_background();
    listener->start();
    return listener;
}

void HotkeyListener::_report_unavailable(const platform::HookUnavailable& error)
{
    // Logged only once; the flag also stops _restart_listeners and _check from trying the hook
    // again.
    if (_hook_unavailable)
        return;
    _hook_unavailable = true;
    log_error(std::string("Global hotkey unavailable: ") + error.what() +
              ". The panel still opens from the tray icon.");
}

void HotkeyListener::_restart_listeners()
{
    // Both old listeners stop whatever the new id, so only the one the new id needs is started.
    stop_if_alive(_kb_listener.load());
    stop_if_alive(_mouse_listener.load());
    if (_hook_unavailable)
        return;
    try {
        if (*hotkey_id.load() == MIDDLE_CLICK)
            _mouse_listener.store(_start_mouse_listener());
        else
            _kb_listener.store(_start_keyboard_listener());
    } catch (const platform::HookUnavailable& error) {
        _report_unavailable(error);
    }
}

void HotkeyListener::_check()
{
    if (_hook_unavailable)
        return;
    const bool mouse = *hotkey_id.load() == MIDDLE_CLICK;
    // Only the listener the current id needs is checked; the other may have been stopped on
    // purpose.
    const bool alive = mouse ? [&] { auto l = _mouse_listener.load(); return l && l->is_alive(); }()
                             : [&] { auto l = _kb_listener.load(); return l && l->is_alive(); }();
    if (alive)
        return;
    log_error(mouse ? "Mouse listener died, restarting…" : "Hotkey listener died, restarting…");
    try {
        if (mouse)
            _mouse_listener.store(_start_mouse_listener());
        else
            _kb_listener.store(_start_keyboard_listener());
    } catch (const platform::HookUnavailable& error) {
        _report_unavailable(error);
    } catch (...) {
        // The listener stays dead, so the next watchdog tick tries again.
        log_error("Restart failed:\n" + describe_current_exception());
    }
}

bool HotkeyListener::_is_target(const Key& key) const
{
    const auto targets = target_keys.load();
    if (contains(*targets, key))
        return true;
    // A raw key that is not a target is tried again in the keyboard listener's canonical form; a
    // canonical() that throws counts as no match.
    const auto listener = _kb_listener.load();
    if (!listener)
        return false;
    try {
        return contains(*targets, listener->canonical(key));
    } catch (...) {
        return false;
    }
}

namespace {

Key canonical_by(const std::shared_ptr<platform::KeyboardListener>& listener, const Key& key)
{
    // Without a keyboard listener, the platform's own canonical_key is used.
    return listener ? listener->canonical(key) : platform::canonical_key(key);
}

}  // namespace

void HotkeyListener::_on_press(const Key& key)
{
    try {
        if (const auto combo = _combo_hotkey.load()) {
            // With a combination set, presses and releases go to the matcher only and the
            // double-tap logic is skipped.
            combo->press(canonical_by(_kb_listener.load(), key));
            return;
        }
        // The most recent press decides: a non-target press sets the mark, a target press clears
        // it.
        other_pressed = !_is_target(key);
    } catch (...) {
        log_error("on_press:\n" + describe_current_exception());
    }
}

void HotkeyListener::_on_release(const Key& key)
{
    try {
        if (const auto combo = _combo_hotkey.load()) {
            combo->release(canonical_by(_kb_listener.load(), key));
            return;
        }
        if (!_is_target(key))
            return;
        // A target released after another key was pressed, as in Ctrl then C, is not a tap, and
        // the mark is cleared.
        if (other_pressed) {
            other_pressed = false;
            return;
        }
        const double t = _clock();
        // Two counted target releases less than DOUBLE_TAP_S apart fire; resetting last_release to
        // 0 makes the next release start a new pair instead of firing again at once.
        if (t - last_release < DOUBLE_TAP_S) {
            Q_EMIT signal->triggered();
            last_release = 0;
            return;
        }
        last_release = t;
    } catch (...) {
        log_error("on_release:\n" + describe_current_exception());
    }
}

void HotkeyListener::_on_click(int, int, platform::MouseButton button, bool pressed)
{
    try {
        // Only a middle-button press fires; its release, other buttons and the position are
        // ignored.
        if (button == platform::MOUSE_MIDDLE && pressed)
            Q_EMIT signal->triggered();
    } catch (...) {
        log_error("on_click:\n" + describe_current_exception());
    }
}

