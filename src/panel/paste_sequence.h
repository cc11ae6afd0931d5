#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "base/clock.h"
#include "panel/paste_chord.h"
#include "panel/selection_grab.h"
#include "platform/key_injector.h"
#include "platform/window_system.h"

namespace nimbrel {

class ClipboardLoan;
class DelayScheduler;

// The timeline of a use after the text is on the clipboard: the panel hides, the window that had
// the focus when the panel was summoned gets it back, the user lets go of the modifiers, and the
// paste chord of that window's kind goes out (PasteChord). The wait for the focus is bounded
// and the paste goes out after it all the same; the chord never goes out while the user holds a
// modifier, and when one is still held after the longest wait nothing is sent (the text stays
// on the clipboard).
//
//   plain:     hide at 0 ms,   paste from 150 ms
//   lightning: hide at 300 ms, paste from 450 ms (the flash plays over the panel first)
//
// A use that pastes the text selected in the target, where the system keeps no selection of its
// own, takes it once the target has the focus back (SelectionGrab), and only then puts its text
// on the clipboard and pastes.
class PasteSequence : public QObject {
    Q_OBJECT
public:
    static constexpr int PASTE_DELAY_MS = 150;
    static constexpr int LIGHTNING_HIDE_MS = 300;
    static constexpr int LIGHTNING_PASTE_MS = 450;
    // Bringing the paste target back to the foreground: checked every 10 ms, for at most 100 ms.
    static constexpr int FOCUS_STEP_MS = 10;
    static constexpr int FOCUS_WAIT_MS = 100;
    // A modifier still held (the Alt of the hotkey, a Shift): asked again every 20 ms, for at
    // most 2 s, which is longer than a person rests a finger on a key after a click.
    static constexpr int MODIFIER_STEP_MS = 20;
    static constexpr int MODIFIER_WAIT_MS = 2000;

    // Neither backend is owned; either may be null (then that step is skipped).
    PasteSequence(KeyInjector* keys, WindowSystem* windows, QObject* parent = nullptr);

    // Runs the timed steps through `scheduler` from now on (tests drive one by hand); null
    // goes back to the event loop's timers.
    void set_scheduler(DelayScheduler* scheduler);
    // The clock that measures the wait for the modifiers (tests give the scheduler's time).
    void set_clock(Clock clock);

    // Picks the keys that paste in a window of a given class; by default the built-in table.
    using ChordChooser = std::function<PasteChord(const WindowClass&)>;
    void set_chord_chooser(ChordChooser chooser);

    // The keys the next paste sends: those of the remembered target's class (of the window
    // that has the focus now when there is none).
    PasteChord target_chord();

    // Notes the window that has the focus now as the one the next paste goes to, unless it is
    // `own` (the panel itself). Called when the panel is summoned, before it takes the focus.
    void remember_target(WindowId own);

    // Lends the clipboard for taking the target's selection (Windows); null takes none.
    void set_clipboard_loan(ClipboardLoan* loan);

    // Starts the timeline. Without the lightning the hide is requested before this returns.
    // Once started, nothing cancels it.
    void start(bool lightning);

    // Starts the timeline with the text not yet on the clipboard: once the target has the focus
    // back, the text selected in it is taken and handed to `selected` (empty when there is none
    // or none can be taken), which puts the text to paste on the clipboard; then the chord goes
    // out.
    using SelectionReady = std::function<void(const std::string& selection)>;
    void start(bool lightning, SelectionReady selected);

    // Gives the focus back to the remembered target, as after a paste, without pasting.
    void return_focus();

Q_SIGNALS:
    void hide_requested();
    // The chord went out (Ok), or it was not sent (Failed): it could not be, or a modifier was
    // still held after the longest wait.
    void pasted(KeyInjector::Result result);

private:
    // One paste under way: where it goes, its keys, and how long it has waited so far.
    struct Attempt {
        WindowId target = 0;
        KeyInjector::Chord chord;
        int focus_waited_ms = 0;
        std::optional<double> held_since;  // when a held modifier first kept the chord back
        SelectionReady selected;  // the selected text still to take first, if any
    };

    DelayScheduler& _delays();
    void _paste_when_ready(Attempt attempt);

    KeyInjector* _keys;
    WindowSystem* _windows;
    DelayScheduler* _scheduler = nullptr;
    DelayScheduler* _own_scheduler = nullptr;
    WindowId _target = 0;
    ChordChooser _chooser;
    SelectionGrab _grab;
    Clock _clock = steady_time;
};

}  // namespace nimbrel
