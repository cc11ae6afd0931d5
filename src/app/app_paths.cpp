#include "app/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "base/error_log.h"
#include "platform/executable_path.h"

namespace nimbrel {
namespace {

AppPaths g_paths;

bool writable_file_in(const QDir& dir, const QString& name)
{
    const QFileInfo file(dir.filePath(name));
    return !file.exists() || file.isWritable();
}

// The directory takes new files (data.json is replaced through a temporary file beside it)
// and its existing error.log and data.json can be written.
bool can_hold_files(const QString& dir_path)
{
    const QFileInfo info(dir_path);
    if (!info.isDir() || !info.isWritable())
        return false;
    const QDir dir(dir_path);
    return writable_file_in(dir, QStringLiteral("error.log")) &&
           writable_file_in(dir, QStringLiteral("data.json"));
}

QString fallback_location()
{
    // The generic location needs no application name, which is not set yet at this point.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base.isEmpty() ? QDir::homePath() : base).filePath(QStringLiteral("Nimbrel"));
}

}  // namespace

AppPaths compute_app_paths(const QString& app_dir, const QString& fallback_dir)
{
    AppPaths paths;
    const QDir dir(app_dir);
    paths.APP_DIR = dir.absolutePath();
    paths._ICO_PATH = dir.filePath(QStringLiteral("logo.ico"));
    paths._LOGO_PATH = dir.filePath(QStringLiteral("logo.png"));
    paths._SFX_FILE = dir.filePath(QStringLiteral("yx.mp3"));
    QDir files_dir = dir;
    if (!can_hold_files(paths.APP_DIR) && !fallback_dir.isEmpty()) {
        files_dir = QDir(fallback_dir);
        paths.relocated_to = files_dir.absolutePath();
    }
    paths.LOG_FILE = files_dir.filePath(QStringLiteral("error.log"));
    paths.DATA_FILE = files_dir.filePath(QStringLiteral("data.json"));
    return paths;
}

const AppPaths& setup_app_paths()
{
    const QString exe = QString::fromStdString(executable_path());
    const QString app_dir = exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
    g_paths = compute_app_paths(app_dir, fallback_location());
    if (!g_paths.relocated_to.isEmpty()) {
        QDir().mkpath(g_paths.relocated_to);
        const QString original = QDir(g_paths.APP_DIR).filePath(QStringLiteral("data.json"));
        const bool seeded = !QFileInfo::exists(g_paths.DATA_FILE) &&
                            QFileInfo::exists(original) && QFile::copy(original, g_paths.DATA_FILE);
        if (seeded)
            QFile::setPermissions(g_paths.DATA_FILE, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Say where the files went once, when the relocated log is begun, not on every start.
    const bool new_log = !QFileInfo::exists(g_paths.LOG_FILE);
    open_error_log(g_paths.LOG_FILE.toStdString());
    if (!g_paths.relocated_to.isEmpty() && new_log)
        log_error("Program directory " + g_paths.APP_DIR.toStdString() +
                  " is not writable; error.log and data.json are kept in " +
                  g_paths.relocated_to.toStdString());
    return g_paths;
}

const AppPaths& app_paths()
{
    return g_paths;
}

}  // namespace nimbrel
