/*
 * Opens and plays the thunder file under an alias made from the clock, then schedules closing that
 * alias after SFX_CLOSE_MS, on the given scheduler or on an application single-shot timer.
 */
#include "effects/thunder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cmath>

#include "base/delay_scheduler.h"
#include "platform/sound_player.h"

namespace nimbrel {
namespace {

constexpr int SFX_CLOSE_MS = 5000;

}  // namespace

void _play_sfx(const Thunder& thunder)
{
    const QFileInfo file(thunder.sfx_file);
    // No player, no path, or a path that is not a regular file means no sound and no scheduled
    // close.
    if (!thunder.player || thunder.sfx_file.isEmpty() || !file.isFile())
        return;
    platform::SoundPlayer* player = thunder.player;
    const std::string alias =
        "sfx_" + std::to_string(static_cast<long long>(std::floor(thunder.clock() * 1000)));
    try {
        player->open(QDir::toNativeSeparators(file.absoluteFilePath()).toStdString(), alias);
        player->play(alias);
    } catch (...) {
        // The flash goes on without its sound.
    }
    // Captures the player pointer and alias by value, not the Thunder, so the close still works
    // after the caller's Thunder is gone; it is scheduled even when open or play threw.
    auto close = [player, alias] {
        try {
            player->close(alias);
        } catch (...) {
        }
    };
    if (thunder.scheduler)
        thunder.scheduler->after(SFX_CLOSE_MS, std::move(close));
    else
        QTimer::singleShot(SFX_CLOSE_MS, QCoreApplication::instance(), std::move(close));
}

}  // namespace nimbrel
