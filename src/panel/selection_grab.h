#pragma once

#include <functional>
#include <string>

#include "platform/key_injector.h"
#include "platform/window_system.h"

namespace nimbrel {

class ClipboardLoan;
class DelayScheduler;

// The keys that copy the selection in a window of class `window`: Ctrl+C, but Ctrl+Insert in
// the Windows terminals, where Ctrl+C with nothing selected interrupts the program running in
// them.
KeyInjector::Chord copy_chord_for(const WindowClass& window);

// Takes the text selected in the window that has the focus, where the system keeps no selection
// of its own (Windows): the clipboard is lent (ClipboardLoan), the window is sent its copy keys
// once the user has let go of the modifiers, the clipboard is watched for what the window copies,
// and the copied text is taken and the clipboard given back. A window that copies nothing within
// COPY_WAIT_MS had nothing selected: the text is empty.
class SelectionGrab {
public:
    static constexpr int COPY_STEP_MS = 10;
    static constexpr int COPY_WAIT_MS = 300;
    static constexpr int MODIFIER_STEP_MS = 20;
    static constexpr int MODIFIER_WAIT_MS = 500;

    // Neither is owned; without both nothing is taken.
    SelectionGrab(KeyInjector* keys, ClipboardLoan* loan) : _keys(keys), _loan(loan) {}

    void set_loan(ClipboardLoan* loan) { _loan = loan; }
    bool can_take() const { return _keys && _loan; }

    // Takes the selection of the focused window, of class `window`, with its timed steps on
    // `delays`; `done` gets the text, empty when there was none (at once when nothing can be
    // taken). `delays` must outlive the steps.
    void take(DelayScheduler& delays, const WindowClass& window, std::function<void(std::string)> done);

private:
    void _send(DelayScheduler& delays, const KeyInjector::Chord& chord, int waited,
               std::function<void(std::string)> done);
    void _watch(DelayScheduler& delays, int waited, std::function<void(std::string)> done);

    KeyInjector* _keys;
    ClipboardLoan* _loan;
};

}  // namespace nimbrel
