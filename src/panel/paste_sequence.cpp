#include "panel/paste_sequence.h"

#include "base/delay_scheduler.h"

#include <utility>

namespace nimbrel {

PasteSequence::PasteSequence(KeyInjector* keys, WindowSystem* windows, QObject* parent)
    : QObject(parent), _keys(keys), _windows(windows)
{
}

void PasteSequence::set_scheduler(DelayScheduler* scheduler)
{
    _scheduler = scheduler;
}

DelayScheduler& PasteSequence::_delays()
{
    if (_scheduler)
        return *_scheduler;
    if (!_own_scheduler)
        _own_scheduler = new DelayScheduler(this);
    return *_own_scheduler;
}

void PasteSequence::set_chord_chooser(ChordChooser chooser)
{
    _chooser = std::move(chooser);
}

PasteChord PasteSequence::target_chord()
{
    WindowClass window;
    if (_windows) {
        const WindowId target = _target != 0 ? _target : _windows->focused_window();
        if (target != 0)
            window = _windows->window_class(target);
    }
    return _chooser ? _chooser(window) : paste_chord_for(window, {});
}

void PasteSequence::remember_target(WindowId own)
{
    _target = _windows ? _windows->focused_window() : 0;
    if (_target == own)
        _target = 0;
}

void PasteSequence::start(bool lightning)
{
    const WindowId target = _target;
    const KeyInjector::Chord chord = target_chord().keys;
    if (lightning) {
        _delays().after(LIGHTNING_HIDE_MS, [this] { Q_EMIT hide_requested(); });
        _delays().after(LIGHTNING_PASTE_MS,
                        [this, target, chord] { _paste_when_ready(target, chord, 0, 0); });
    } else {
        Q_EMIT hide_requested();
        _delays().after(PASTE_DELAY_MS,
                        [this, target, chord] { _paste_when_ready(target, chord, 0, 0); });
    }
}

void PasteSequence::_paste_when_ready(WindowId target, const KeyInjector::Chord& chord,
                                      int focus_waited_ms, int modifiers_waited_ms)
{
    if (target != 0 && _windows && focus_waited_ms < FOCUS_WAIT_MS &&
        _windows->focused_window() != target) {
        if (focus_waited_ms == 0)
            _windows->force_foreground(target);
        _delays().after(FOCUS_STEP_MS, [=] {
            _paste_when_ready(target, chord, focus_waited_ms + FOCUS_STEP_MS, modifiers_waited_ms);
        });
        return;
    }
    if (!_keys) {
        Q_EMIT pasted(KeyInjector::Result::Failed);
        return;
    }
    const auto held = modifiers_waited_ms < MODIFIER_WAIT_MS ? KeyInjector::HeldModifiers::Wait
                                                             : KeyInjector::HeldModifiers::Ignore;
    const KeyInjector::Result result = _keys->send_paste(held, chord);
    if (result == KeyInjector::Result::Retry) {
        _delays().after(MODIFIER_STEP_MS, [=] {
            _paste_when_ready(target, chord, focus_waited_ms, modifiers_waited_ms + MODIFIER_STEP_MS);
        });
        return;
    }
    Q_EMIT pasted(result);
}

}  // namespace nimbrel
