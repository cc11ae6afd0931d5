// X11 keeps the text selected in any window as the PRIMARY selection, which Nimbrel reads when
// the panel is summoned: no window is sent the copy keys, and the clipboard is never lent.
#include "platform/clipboard_loan.h"

namespace nimbrel {

std::unique_ptr<ClipboardLoan> make_clipboard_loan()
{
    return nullptr;
}

}  // namespace nimbrel
