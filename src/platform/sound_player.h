#pragma once

#include <memory>
#include <string>

namespace nimbrel::platform {

// Plays short sound files on their own, the way the system's media interface does: a sound is
// opened under an alias, played, and closed (which stops it) later by the same alias. Every
// operation returns at once and throws nothing; a sound that cannot be played stays silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // `path` is UTF-8. Opening an alias that is already open does nothing.
    virtual void open(const std::string& path, const std::string& alias) = 0;
    // Starts the sound from its beginning and returns without waiting for its end.
    virtual void play(const std::string& alias) = 0;
    // Stops the sound if it still plays and forgets the alias.
    virtual void close(const std::string& alias) = 0;
};

// The backend of this platform (defined by the backend chosen at link time).
std::unique_ptr<SoundPlayer> make_sound_player();

}  // namespace nimbrel::platform
