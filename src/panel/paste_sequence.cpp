/*
 * Runs the steps between "text chosen" and "chord sent" as callbacks on a DelayScheduler. start
 * takes a snapshot of the remembered target and its chord into an Attempt. _paste_when_ready then
 * re-runs itself with copies of that Attempt: it first waits for the focus, then takes the
 * target's selection if one was asked for, then retries the chord while a modifier is held.
 * remember_target must be called before start, because start copies _target at that moment.
 */
#include "panel/paste_sequence.h"

#include "base/delay_scheduler.h"

#include <utility>

namespace nimbrel {

PasteSequence::PasteSequence(KeyInjector* keys, WindowSystem* windows, QObject* parent)
    : QObject(parent), _keys(keys), _windows(windows), _grab(keys, nullptr)
{
}

void PasteSequence::set_clipboard_loan(ClipboardLoan* loan)
{
    _grab.set_loan(loan);
}

void PasteSequence::set_scheduler(DelayScheduler* scheduler)
{
    _scheduler = scheduler;
}

// An injected scheduler always wins. Otherwise one scheduler is created on first use, with this
// object as its parent, and reused by every later delay.
DelayScheduler& PasteSequence::_delays()
{
    if (_scheduler)
        return *_scheduler;
    if (!_own_scheduler)
        _own_scheduler = new DelayScheduler(this);
    return *_own_scheduler;
}

void PasteSequence::set_clock(Clock clock)
{
    _clock = std::move(clock);
}

void PasteSequence::set_chord_chooser(ChordChooser chooser)
{
    _chooser = std::move(chooser);
}

PasteChord PasteSequence::target_chord()
{
    WindowClass window;
    if (_windows) {
        // The remembered target is preferred; the focused window stands in only when none was
        // remembered. With no window at all, the class stays empty and the default chooser gives
        // Ctrl+V.
        const WindowId target = _target != 0 ? _target : _windows->focused_window();
        if (target != 0)
            window = _windows->window_class(target);
    }
    // The default chooser passes no overrides, so only the built-in table and Ctrl+V apply.
    return _chooser ? _chooser(window) : paste_chord_for(window, {});
}

void PasteSequence::remember_target(WindowId own)
{
    // Without a window system there is no target, and the focus wait is skipped later.
    _target = _windows ? _windows->focused_window() : 0;
    if (_target == own)
        _target = 0;
}

void PasteSequence::start(bool lightning)
{
    start(lightning, nullptr);
}

void PasteSequence::start(bool lightning, SelectionReady selected)
{
    Attempt attempt;
    // The target and chord are fixed now, so a later remember_target does not redirect a paste
    // that is already scheduled.
    attempt.target = _target;
    attempt.chord = target_chord().keys;
    attempt.selected = std::move(selected);
    const auto paste = [this, attempt] { _paste_when_ready(attempt); };
    if (lightning) {
        // Both delays count from now, so the paste follows the hide by 150 ms: hide at 300 ms,
        // paste at 450 ms.
        _delays().after(LIGHTNING_HIDE_MS, [this] { Q_EMIT hide_requested(); });
        _delays().after(LIGHTNING_PASTE_MS, paste);
    } else {
        Q_EMIT hide_requested();
        _delays().after(PASTE_DELAY_MS, paste);
    }
}

void PasteSequence::return_focus()
{
    if (_target != 0 && _windows && _windows->focused_window() != _target)
        _windows->force_foreground(_target);
}

void PasteSequence::_paste_when_ready(Attempt attempt)
{
    // Polls every 10 ms until 100 ms have been counted, which is 10 reschedules. After that the
    // paste goes on even if the target still lacks the focus.
    if (attempt.target != 0 && _windows && attempt.focus_waited_ms < FOCUS_WAIT_MS &&
        _windows->focused_window() != attempt.target) {
        // The foreground is forced only on the first pass; the later passes only check it.
        if (attempt.focus_waited_ms == 0)
            _windows->force_foreground(attempt.target);
        attempt.focus_waited_ms += FOCUS_STEP_MS;
        _delays().after(FOCUS_STEP_MS, [this, attempt] { _paste_when_ready(attempt); });
        return;
    }
    if (attempt.selected) {
        // The copy keys go to the target, which has the focus back by now.
        const WindowClass window = _windows && attempt.target != 0
                                       ? _windows->window_class(attempt.target)
                                       : WindowClass{};
        // Clearing `selected` in the copy that the callback captures makes the re-entry after the
        // grab skip this branch and go on to send the chord.
        const SelectionReady selected = std::exchange(attempt.selected, nullptr);
        _grab.take(_delays(), window, [this, attempt, selected](const std::string& selection) {
            selected(selection);
            _paste_when_ready(attempt);
        });
        return;
    }
    if (!_keys) {
        Q_EMIT pasted(KeyInjector::Result::Failed);
        return;
    }
    // With a modifier down the chord would be another shortcut in the target (Alt+Ctrl+V, or a
    // menu opened by Alt): it waits, and after the longest wait it is not sent at all.
    const KeyInjector::Result result = _keys->send_paste(KeyInjector::HeldModifiers::Wait, attempt.chord);
    if (result == KeyInjector::Result::Retry) {
        // The clock is read in seconds, hence the factor of 1000. If the first Retry came at 5.0 s
        // and now is 7.0 s, then 2000 >= 2000 and the paste is given up as Failed.
        const double now = _clock();
        if (!attempt.held_since)
            attempt.held_since = now;
        if ((now - *attempt.held_since) * 1000.0 >= MODIFIER_WAIT_MS) {
            Q_EMIT pasted(KeyInjector::Result::Failed);
            return;
        }
        _delays().after(MODIFIER_STEP_MS, [this, attempt] { _paste_when_ready(attempt); });
        return;
    }
    Q_EMIT pasted(result);
}

}  // namespace nimbrel
