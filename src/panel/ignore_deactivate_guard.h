#pragma once

namespace nimbrel {

// Keeps the panel from hiding while a command of it has a dialog open: sets the panel's
// `_ignore_deactivate` for its scope and clears it on every way out, a thrown failure included.
class IgnoreDeactivateGuard {
public:
    explicit IgnoreDeactivateGuard(bool& flag) : _flag(flag) { _flag = true; }
    ~IgnoreDeactivateGuard() { _flag = false; }
    IgnoreDeactivateGuard(const IgnoreDeactivateGuard&) = delete;
    IgnoreDeactivateGuard& operator=(const IgnoreDeactivateGuard&) = delete;

private:
    bool& _flag;
};

}  // namespace nimbrel
