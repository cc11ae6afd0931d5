#pragma once

#include <string>
#include <vector>

#include "platform/key_injector.h"

namespace nimbrel {

// Records the events it would send ("press <ctrl>", "release v", ...); can be told to fail.
class FakeKeyInjector : public KeyInjector {
public:
    std::vector<std::string> events;
    // The n-th event (0-based, press or release) fails, once; -1 never.
    int fail_at = -1;
    // How many more checks of the held modifiers answer true.
    int held_checks = 0;
    // The number of events sent when each chord was readied; whether readying fails.
    std::vector<std::size_t> prepared_at;
    bool prepare_fails = false;

protected:
    bool press(const platform::Key& key) override { return record("press", key); }
    bool release(const platform::Key& key) override { return record("release", key); }
    bool modifiers_held() override { return held_checks-- > 0; }
    bool prepare(const Chord&) override
    {
        prepared_at.push_back(events.size());
        return !prepare_fails;
    }

private:
    int _calls = 0;

    bool record(const char* what, const platform::Key& key)
    {
        if (_calls++ == fail_at)
            return false;
        events.push_back(std::string(what) + " " + platform::key_text(key));
        return true;
    }
};

}  // namespace nimbrel
