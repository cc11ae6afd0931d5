/*
 * Chooses a window's copy keys and runs the timed chain that takes its selection. `take` lends the
 * clipboard, `_send` sends the chord once the modifiers are up, and `_watch` polls the loan until
 * the window has copied or the wait runs out; each step runs later on the DelayScheduler. Each
 * path ends in a single call of `done`, with the empty string when the clipboard could not be
 * kept.
 */
#include "panel/selection_grab.h"

#include <utility>

#include "base/ascii_case.h"
#include "base/delay_scheduler.h"
#include "platform/clipboard_loan.h"

namespace nimbrel {

using platform::Key;
using platform::KeyName;

namespace {

// The Windows console, Windows Terminal, mintty, PuTTY and ConEmu: all copy on Ctrl+Insert.
const char* const TERMINAL_CLASSES[] = {"ConsoleWindowClass", "CASCADIA_HOSTING_WINDOW_CLASS", "mintty",
                                        "PuTTY", "VirtualConsoleClass"};

}  // namespace

KeyInjector::Chord copy_chord_for(const WindowClass& window)
{
    // A match on either the class name or the instance, ignoring ASCII case, selects Ctrl+Insert.
    for (const char* terminal : TERMINAL_CLASSES) {
        if (equal_ignoring_ascii_case(window.name, terminal) || equal_ignoring_ascii_case(window.instance, terminal))
            return {Key::named(KeyName::ctrl), Key::named(KeyName::insert)};
    }
    return {Key::named(KeyName::ctrl), Key::character(U'c')};
}

void SelectionGrab::take(DelayScheduler& delays, const WindowClass& window,
                         std::function<void(std::string)> done)
{
    // When `keep()` fails there is no loan, so nothing is given back and the text is empty.
    if (!can_take() || !_loan->keep()) {
        done({});
        return;
    }
    _send(delays, copy_chord_for(window), 0, std::move(done));
}

void SelectionGrab::_send(DelayScheduler& delays, const KeyInjector::Chord& chord, int waited,
                          std::function<void(std::string)> done)
{
    // Ctrl+C with the hotkey's Alt still down would be another shortcut.
    const auto held = waited < MODIFIER_WAIT_MS ? KeyInjector::HeldModifiers::Wait
                                                : KeyInjector::HeldModifiers::Ignore;
    switch (_keys->send_paste(held, chord)) {
    case KeyInjector::Result::Retry:
        // `this` and `delays` are captured by reference, which is why both must outlive the
        // pending steps.
        delays.after(MODIFIER_STEP_MS, [this, &delays, chord, waited, done = std::move(done)]() mutable {
            _send(delays, chord, waited + MODIFIER_STEP_MS, std::move(done));
        });
        return;
    // The chord never went out, so the clipboard is restored and whatever `give_back` reports is
    // passed on.
    case KeyInjector::Result::Failed: done(_loan->give_back()); return;
    case KeyInjector::Result::Ok: _watch(delays, 0, std::move(done)); return;
    }
}

void SelectionGrab::_watch(DelayScheduler& delays, int waited, std::function<void(std::string)> done)
{
    // At 10 ms a step, the window gets 30 checks within 300 ms before the selection counts as
    // empty.
    if (waited >= COPY_WAIT_MS) {
        done(_loan->give_back());
        return;
    }
    // Once the window has copied, one step more lets it finish writing every form it offers.
    const bool copied = _loan->changed();
    delays.after(COPY_STEP_MS, [this, &delays, waited, copied, done = std::move(done)]() mutable {
        if (copied) {
            done(_loan->give_back());
            return;
        }
        _watch(delays, waited + COPY_STEP_MS, std::move(done));
    });
}

}  // namespace nimbrel
