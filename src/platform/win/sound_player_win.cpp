// Sounds on Windows through the Media Control Interface: each command is a string sent with
// mciSendStringW, and MCI plays the file on threads of its own.
#include "platform/sound_player.h"

#include <windows.h>

#include <mmsystem.h>

#include "base/wide_text.h"

namespace nimbrel::platform {
namespace {

class MciSoundPlayer : public SoundPlayer {
public:
    void open(const std::string& path, const std::string& alias) override
    {
        send(L"open \"" + to_wide(path) + L"\" type mpegvideo alias " + to_wide(alias));
    }

    void play(const std::string& alias) override { send(L"play " + to_wide(alias) + L" from 0"); }

    void close(const std::string& alias) override { send(L"close " + to_wide(alias)); }

private:
    // No answer buffer, no window to notify; a sound that cannot be played stays silent.
    static void send(const std::wstring& command)
    {
        mciSendStringW(command.c_str(), nullptr, 0, nullptr);
    }
};

}  // namespace

std::unique_ptr<SoundPlayer> make_sound_player()
{
    return std::make_unique<MciSoundPlayer>();
}

}  // namespace nimbrel::platform
