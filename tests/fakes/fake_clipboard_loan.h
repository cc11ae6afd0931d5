#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/clipboard_loan.h"

namespace nimbrel {

// A clipboard lent to a test: the window "copies" `copied` once `copied_yet` says so (never by
// default); records the calls it gets ("keep", "give back").
class FakeClipboardLoan : public ClipboardLoan {
public:
    bool keep() override
    {
        calls.push_back("keep");
        _lent = keep_works;
        return keep_works;
    }
    bool changed() override { return _lent && copied_yet && copied_yet(); }
    std::string give_back() override
    {
        calls.push_back("give back");
        const bool was_copied = changed();
        _lent = false;
        return was_copied ? copied : std::string();
    }

    std::string copied;
    std::function<bool()> copied_yet;
    bool keep_works = true;
    std::vector<std::string> calls;

private:
    bool _lent = false;
};

}  // namespace nimbrel
