/*
 * Reconciles the two possible copies of data.json before the library is loaded. settle_library
 * works out which file is the current home and which is the other, and takes the fallback folder's
 * lock when the fallback copy might be changed. It then does one of three things: brings a missing
 * library over, drops an identical duplicate, or keeps the older of two differing files aside
 * under a timestamped name and puts the newer one in place.
 */
#include "app/library_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

#include "base/error_log.h"
#include "platform/instance_lock.h"

namespace nimbrel {
namespace {

const QString DATA_NAME = QStringLiteral("data.json");
const QString LOCK_NAME = QStringLiteral("data.json.lock");

std::string text(const QString& value)
{
    return value.toStdString();
}

// Sizes are compared before any read, so files of different length are never opened. Both are then
// read in 1 MiB chunks that must match one for one, and the second must end where the first does.
// A file that cannot be opened counts as different.
bool same_bytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly)
        || !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 CHUNK = 1 << 20;
    while (!first.atEnd()) {
        if (first.read(CHUNK) != second.read(CHUNK))
            return false;
    }
    return second.atEnd();
}

// Copies whole or not at all: a copy cut short must not pass for the newer library.
bool copy_whole(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    // QSaveFile writes to a temporary file and replaces `to` only on commit, so a failed write
    // leaves the old target as it was.
    QSaveFile target(to);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size()
           && target.commit();
}

bool bring(const QString& from, const QString& to, bool move)
{
    return move ? QFile::rename(from, to) : copy_whole(from, to);
}

// Keeps `path` as path.older-<its own modification time>, by a copy when it is about to be
// replaced (so that it stays whole until its successor is in place); the new name, or empty.
QString set_aside(const QString& path, bool keep_original)
{
    const QString stamp = QFileInfo(path).lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".older-") + stamp;
    QString target = base;
    // When the stamped name is taken, -2, -3 and so on are appended until a free name is found. A
    // dangling symbolic link also counts as taken.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return bring(path, target, !keep_original) ? target : QString();
}

}  // namespace

void settle_library(const AppPaths& paths)
{
    if (paths.nowhere_writable || paths.fallback_dir.isEmpty())
        return;
    const bool relocated = !paths.relocated_to.isEmpty();
    const QString current = paths.DATA_FILE;
    // When relocated, current lives in the fallback folder and other is the file beside the
    // program; otherwise the roles are reversed.
    const QString other = relocated ? QDir(paths.APP_DIR).filePath(DATA_NAME)
                                    : QDir(paths.fallback_dir).filePath(DATA_NAME);
    const QFileInfo other_info(other);
    const QFileInfo current_info(current);
    // Nothing is done unless other is a regular file. Directories or symbolic links on either side
    // are left alone.
    if (!other_info.isFile() || (current_info.exists() && !current_info.isFile())
        || current_info.isSymLink() || other_info.isSymLink())
        return;

    // The program's folder only ever lends its file; the fallback folder's file may be moved
    // or set aside, under the lock of its folder.
    std::unique_ptr<InstanceLock> other_lock;
    bool may_change_other = false;
    if (!relocated) {
        other_lock = std::make_unique<InstanceLock>(
            text(QDir(paths.fallback_dir).filePath(LOCK_NAME)));
        if (other_lock->state() == InstanceLock::State::taken) {
            log_error("The library in " + text(other) + " is in use by another copy of Nimbrel;"
                      " it was left alone");
            return;
        }
        // Only a held lock allows moving or deleting the fallback file; when the lock could not be
        // made, that file is still used but only copied. When relocated this stays false, because
        // the program folder's file is only lent.
        may_change_other = other_lock->state() == InstanceLock::State::held;
    }

    if (!current_info.exists()) {
        if (!bring(other, current, may_change_other))
            log_error("Cannot bring the library in " + text(other) + " to " + text(current));
        else if (!relocated)
            log_error("The library in " + text(other)
                      + (may_change_other ? " was moved back to " : " was copied to ") + text(current));
        return;
    }
    if (same_bytes(current, other)) {
        if (may_change_other)
            QFile::remove(other);
        return;
    }
    // Example: current modified at 10:00 and other at 11:00 gives other_newer, so current is
    // copied aside and other is copied over it. With the times reversed, other is renamed aside,
    // and only when may_change_other allows it.
    const bool other_newer = other_info.lastModified() > current_info.lastModified();
    if (!other_newer && !may_change_other)
        return;  // the lent original is older and was superseded here
    const QString older = other_newer ? current : other;
    const QString aside = set_aside(older, other_newer);
    if (aside.isEmpty()) {
        log_error("Cannot keep the older library " + text(older) + " aside; " + text(current)
                  + " stays as it is");
        return;
    }
    if (other_newer) {
        // The aside copy is removed so that no stray file remains; current keeps its contents.
        if (!copy_whole(other, current)) {
            QFile::remove(aside);
            log_error("Cannot bring the newer library in " + text(other) + " to " + text(current)
                      + "; " + text(current) + " stays as it is");
            return;
        }
        if (may_change_other)
            QFile::remove(other);
    }
    log_error(text(current) + " and " + text(other) + " held different libraries; the newer one, "
              "from " + text(other_newer ? other : current) + ", is used, and the older one was kept as "
              + text(aside));
}

}  // namespace nimbrel
