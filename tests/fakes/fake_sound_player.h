#pragma once

#include <string>
#include <vector>

#include "platform/sound_player.h"

namespace nimbrel {

// Records the commands it was given, one line each: "open <path> as <alias>", "play <alias>",
// "close <alias>".
class FakeSoundPlayer : public platform::SoundPlayer {
public:
    void open(const std::string& path, const std::string& alias) override
    {
        commands.push_back("open " + path + " as " + alias);
    }
    void play(const std::string& alias) override { commands.push_back("play " + alias); }
    void close(const std::string& alias) override { commands.push_back("close " + alias); }

    std::vector<std::string> commands;
};

}  // namespace nimbrel
