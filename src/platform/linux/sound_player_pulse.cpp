// Sounds on Linux: libmpg123 decodes the file and libpulse-simple hands the samples to the sound
// server (PulseAudio, or PipeWire through its PulseAudio service). Each playing sound has a
// thread of its own that blocks in small writes, so that a close stops it within a tenth of a
// second; the interface thread never waits for the sound server.
#include "platform/sound_player.h"

#include <mpg123.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace nimbrel::platform {
namespace {

// How much sound the server holds ahead of what is heard: the longest a stop takes.
constexpr pa_usec_t BUFFER_USEC = 100 * 1000;

struct DecoderCloser {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderCloser>;

struct StreamCloser {
    void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using Stream = std::unique_ptr<pa_simple, StreamCloser>;

// One sound from open to close. The playing thread and the player share it.
struct Playback {
    std::string path;
    std::atomic<bool> stopped{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

Decoder open_decoder(const std::string& path, long& rate, int& channels)
{
    static std::once_flag initialised;
    // Needed by libmpg123 before 1.27; a no-op after.
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    Decoder decoder(mpg123_new(nullptr, &error));
    if (!decoder || mpg123_open(decoder.get(), path.c_str()) != MPG123_OK)
        return nullptr;
    int encoding = 0;
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK)
        return nullptr;
    // 16-bit samples in the file's own rate and channels, whatever the decoder would prefer.
    mpg123_format_none(decoder.get());
    if (mpg123_format(decoder.get(), rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
        return nullptr;
    return decoder;
}

void play_to_end(Playback& playback)
{
    long rate = 0;
    int channels = 0;
    Decoder decoder = open_decoder(playback.path, rate, channels);
    if (!decoder || playback.stopped)
        return;
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = static_cast<uint32_t>(rate);
    spec.channels = static_cast<uint8_t>(channels);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(BUFFER_USEC, &spec));
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    Stream stream(pa_simple_new(nullptr, "Nimbrel", PA_STREAM_PLAYBACK, nullptr, "thunder", &spec,
                                nullptr, &buffer, &error));
    if (!stream)
        return;
    unsigned char samples[4096];
    while (!playback.stopped) {
        size_t decoded = 0;
        const int status = mpg123_read(decoder.get(), samples, sizeof samples, &decoded);
        if (decoded > 0 && pa_simple_write(stream.get(), samples, decoded, &error) < 0)
            return;
        if (status == MPG123_DONE)
            break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            return;
    }
    if (playback.stopped)
        pa_simple_flush(stream.get(), &error);
    else
        pa_simple_drain(stream.get(), &error);
}

class PulseSoundPlayer : public SoundPlayer {
public:
    ~PulseSoundPlayer() override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto& [alias, playback] : _open)
            _closed.push_back(std::move(playback));
        for (auto& playback : _closed) {
            playback->stopped = true;
            if (playback->thread.joinable())
                playback->thread.join();
        }
    }

    void open(const std::string& path, const std::string& alias) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        reap();
        if (_open.count(alias))
            return;
        auto playback = std::make_unique<Playback>();
        playback->path = path;
        _open.emplace(alias, std::move(playback));
    }

    void play(const std::string& alias) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _open.find(alias);
        if (it == _open.end() || it->second->thread.joinable())
            return;
        Playback& playback = *it->second;
        try {
            playback.thread = std::thread([&playback] {
                play_to_end(playback);
                playback.finished = true;
            });
        } catch (...) {
            // No thread to be had: the sound stays silent.
        }
    }

    void close(const std::string& alias) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _open.find(alias);
        if (it == _open.end())
            return;
        it->second->stopped = true;
        _closed.push_back(std::move(it->second));
        _open.erase(it);
        reap();
    }

private:
    // Joins the threads of closed sounds that have ended; the rest are joined later.
    void reap()
    {
        for (auto it = _closed.begin(); it != _closed.end();) {
            Playback& playback = **it;
            if (playback.thread.joinable() && !playback.finished) {
                ++it;
                continue;
            }
            if (playback.thread.joinable())
                playback.thread.join();
            it = _closed.erase(it);
        }
    }

    std::mutex _mutex;
    std::map<std::string, std::unique_ptr<Playback>> _open;
    std::list<std::unique_ptr<Playback>> _closed;
};

}  // namespace

std::unique_ptr<SoundPlayer> make_sound_player()
{
    return std::make_unique<PulseSoundPlayer>();
}

}  // namespace nimbrel::platform
