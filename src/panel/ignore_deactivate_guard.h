#pragma once

#include "panel/main_window.h"

// Keeps the panel from hiding while a command of it has a dialog open: sets
// `_ignore_deactivate` for its scope and clears it on every way out, a thrown failure included.
class IgnoreDeactivateGuard {
public:
    explicit IgnoreDeactivateGuard(MainWindow& panel) : _panel(panel) { _panel._ignore_deactivate = true; }
    ~IgnoreDeactivateGuard() { _panel._ignore_deactivate = false; }
    IgnoreDeactivateGuard(const IgnoreDeactivateGuard&) = delete;
    IgnoreDeactivateGuard& operator=(const IgnoreDeactivateGuard&) = delete;

private:
    MainWindow& _panel;
};
