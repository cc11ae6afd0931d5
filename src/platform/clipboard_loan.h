#pragma once

#include <memory>
#include <string>

namespace nimbrel {

// The system clipboard lent for a moment, on systems whose windows have no selection of their
// own to read (Windows): the text selected in another window is taken by sending it the copy
// keys, reading what it put on the clipboard, and putting back what was there before.
//
//   keep()      before the copy keys go out
//   changed()   asked until the window has copied, or the wait is over
//   give_back() the copied text; the clipboard holds again what keep() found
//
// Nothing here throws; a clipboard that cannot be opened reads as holding nothing new.
class ClipboardLoan {
public:
    virtual ~ClipboardLoan() = default;

    // Keeps a copy of what the clipboard holds now, in every form that can be put back, and
    // notes its state. False when the clipboard cannot be read: then nothing is to be copied.
    virtual bool keep() = 0;
    // True once something has been put on the clipboard since keep().
    virtual bool changed() = 0;
    // The text put on the clipboard since keep() (UTF-8; empty when nothing, or nothing in text,
    // was put there); the clipboard then holds again what keep() kept. Ends the loan.
    virtual std::string give_back() = 0;
};

// The backend of this platform (defined by the backend chosen at link time); null where the
// selection is read as the system keeps it (X11's PRIMARY).
std::unique_ptr<ClipboardLoan> make_clipboard_loan();

}  // namespace nimbrel
