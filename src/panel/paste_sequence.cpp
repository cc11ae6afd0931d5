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
    start(lightning, nullptr);
}

void PasteSequence::start(bool lightning, SelectionReady selected)
{
    const WindowId target = _target;
    const KeyInjector::Chord chord = target_chord().keys;
    const auto paste = [this, target, chord, selected = std::move(selected)] {
        _paste_when_ready(target, chord, 0, 0, selected);
    };
    if (lightning) {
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

void PasteSequence::_paste_when_ready(WindowId target, const KeyInjector::Chord& chord,
                                      int focus_waited_ms, int modifiers_waited_ms, SelectionReady selected)
{
    if (target != 0 && _windows && focus_waited_ms < FOCUS_WAIT_MS &&
        _windows->focused_window() != target) {
        if (focus_waited_ms == 0)
            _windows->force_foreground(target);
        _delays().after(FOCUS_STEP_MS, [=] {
            _paste_when_ready(target, chord, focus_waited_ms + FOCUS_STEP_MS, modifiers_waited_ms, selected);
        });
        return;
    }
    if (selected) {
        // The copy keys go to the target, which has the focus back by now.
        const WindowClass window = _windows && target != 0 ? _windows->window_class(target) : WindowClass{};
        _grab.take(_delays(), window, [=](const std::string& selection) {
            selected(selection);
            _paste_when_ready(target, chord, focus_waited_ms, modifiers_waited_ms, nullptr);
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
            _paste_when_ready(target, chord, focus_waited_ms, modifiers_waited_ms + MODIFIER_STEP_MS, nullptr);
        });
        return;
    }
    Q_EMIT pasted(result);
}

}  // namespace nimbrel
