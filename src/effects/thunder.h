#pragma once

#include <QString>

#include "base/clock.h"

namespace nimbrel {

class DelayScheduler;

namespace platform {
class SoundPlayer;
}

// What the thunder sound needs from the program.
struct Thunder {
    // Lives as long as the program; none means no sound.
    platform::SoundPlayer* player = nullptr;
    // The sound file, "yx.mp3" beside the program; optional.
    QString sfx_file;
    // Runs the close; it must live as long as the program. Without one, a single-shot timer of
    // the application does.
    DelayScheduler* scheduler = nullptr;
    Clock clock = system_time;
};

// Starts the thunder asynchronously and returns at once: opens the file under the alias "sfx_"
// plus the time in milliseconds, plays it from the start, and closes it 5000 ms later (which
// stops it, whatever its length), even when the effect that started it is long gone. Without
// the file nothing happens; a sound that fails stays silent.
void _play_sfx(const Thunder& thunder);

}  // namespace nimbrel
