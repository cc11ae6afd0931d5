/*
 * A fake WindowSystem for tests: it answers focus and window-class queries from fields the test
 * sets, and records every foreground, minimize and task-bar request in order. A foreground request
 * that works also moves the focus to that window; the other requests change only their lists.
 */
#pragma once

#include <map>
#include <vector>

#include "platform/window_system.h"

namespace nimbrel {

// Records what it was asked to do; tests set what it answers.
class FakeWindowSystem : public WindowSystem {
public:
    WindowId focused_window() override { return focused; }
    bool force_foreground(WindowId window) override
    {
        foreground_requests.push_back(window);
        if (foreground_works)
            focused = window;
        return foreground_works;
    }
    bool minimize(WindowId window) override
    {
        minimize_requests.push_back(window);
        return minimize_works;
    }

    WindowClass window_class(WindowId window) override
    {
        const auto it = classes.find(window);
        // A window without an entry gets a default-constructed WindowClass.
        return it == classes.end() ? WindowClass{} : it->second;
    }

    bool keep_off_task_bar(WindowId window) override
    {
        kept_off_task_bar.push_back(window);
        return true;
    }

    WindowId focused = 0;
    std::map<WindowId, WindowClass> classes;
    bool foreground_works = true;
    // Minimizing fails unless a test turns it on.
    bool minimize_works = false;
    std::vector<WindowId> foreground_requests;
    std::vector<WindowId> minimize_requests;
    std::vector<WindowId> kept_off_task_bar;
};

}  // namespace nimbrel
