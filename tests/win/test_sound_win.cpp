// The thunder's sound on Windows: the three MCI command strings open, play and close a file,
// here a short tone written by the test into a folder with Chinese letters.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest.h>

#include <windows.h>

#include <mmsystem.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/sound_player.h"
#include "win_test_support.h"

namespace {

// A mono 16-bit PCM WAV file of a 440 Hz tone.
std::string tone_wav(int seconds)
{
    const std::uint32_t rate = 8000;
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(seconds);
    std::string data;
    auto put32 = [&data](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&data](std::uint16_t v) {
        data += static_cast<char>(v & 0xff);
        data += static_cast<char>(v >> 8);
    };
    data += "RIFF";
    put32(36 + samples * 2);
    data += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    data += "data";
    put32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(
            8000 * std::sin(2 * 3.14159265 * 440 * i / rate))));
    return data;
}

// What MCI answers about an alias: "playing", "stopped", ... or "" when it knows none.
std::string mode_of(const std::string& alias)
{
    wchar_t answer[64] = {};
    const std::wstring command = L"status " + std::wstring(alias.begin(), alias.end()) + L" mode";
    if (mciSendStringW(command.c_str(), answer, 64, nullptr) != 0)
        return {};
    return std::string(answer, answer + std::wcslen(answer));
}

}  // namespace

// Wine here has neither a sound device nor the GStreamer plug-ins its "mpegvideo" device needs,
// so MCI refuses every file: what shows is that the player asks, never throws, and leaves no
// alias behind. On Windows (tests/win in the Windows presets) the tone plays.
TEST_CASE("a sound is opened under its alias, played and closed, silently when it cannot")
{
    nimbrel::test::TempDir dir;
    nimbrel::test::write_file(dir.path() / L"雷声.wav", tone_wav(3));
    nimbrel::test::write_file(dir.path() / L"坏.mp3", "not a sound at all");
    const auto player = nimbrel::platform::make_sound_player();
    const bool device = waveOutGetNumDevs() > 0;
    for (const wchar_t* name : {L"雷声.wav", L"坏.mp3", L"缺少.mp3"}) {
        CAPTURE(dir.utf8(name));
        player->open(dir.utf8(name), "sfx_1765791000123");
        player->play("sfx_1765791000123");
        if (device && std::wstring(name) == L"雷声.wav")
            CHECK(mode_of("sfx_1765791000123") == "playing");
        else
            CHECK(mode_of("sfx_1765791000123") != "playing");
        player->close("sfx_1765791000123");
        CHECK(mode_of("sfx_1765791000123").empty());
    }
}
