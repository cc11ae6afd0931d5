#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/key_injector.h"

namespace nimbrel {

// Records the events it would send ("press Control", "release V", ...); can be told to fail.
class FakeKeyInjector : public KeyInjector {
public:
    void press(Key key) override { record("press", key); }
    void release(Key key) override { record("release", key); }
    bool modifiers_held() override { return held_checks-- > 0; }

    std::vector<std::string> events;
    // The n-th call of press or release (0-based) fails, once; -1 never.
    int fail_at = -1;
    // How many more modifiers_held() calls answer true.
    int held_checks = 0;

private:
    int _calls = 0;

    void record(const char* what, Key key)
    {
        if (_calls++ == fail_at)
            throw std::runtime_error("injection refused");
        events.push_back(std::string(what) + (key == Key::Control ? " Control" : " V"));
    }
};

}  // namespace nimbrel
