#include "app/app_paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "base/error_log.h"
#include "platform/executable_path.h"

namespace nimbrel {
namespace {

const QString LOG_NAME = QStringLiteral("error.log");
const QString DATA_NAME = QStringLiteral("data.json");
const QString LOCK_NAME = QStringLiteral("data.json.lock");

AppPaths g_paths;

// Why `name` in `dir` cannot be written (empty when it can, or when it does not exist yet).
QString file_problem(const QDir& dir, const QString& name)
{
    const QFileInfo file(dir.filePath(name));
    if (!file.exists() && !file.isSymLink())
        return QString();
    if (file.isDir())
        return QStringLiteral("%1 is a directory").arg(file.filePath());
    if (!file.isWritable())
        return QStringLiteral("%1 is read-only").arg(file.filePath());
    return QString();
}

// Why the directory cannot take error.log and data.json (data.json is replaced through a
// temporary file beside it, so the directory itself must take new files); empty when it can.
QString directory_problem(const QString& dir_path)
{
    const QFileInfo info(dir_path);
    if (!info.isDir() || !info.isWritable())
        return QStringLiteral("Program directory %1 is not writable").arg(info.absoluteFilePath());
    const QDir dir(dir_path);
    for (const QString& name : {DATA_NAME, LOG_NAME}) {
        const QString problem = file_problem(dir, name);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

// A packaged program: <prefix>/bin/nimbrel with its desktop entry in <prefix>/share/applications.
bool installed_layout(const QDir& dir)
{
    return dir.dirName() == QLatin1String("bin")
           && QFileInfo::exists(dir.filePath(QStringLiteral("../share/applications/nimbrel.desktop")));
}

QString fallback_location()
{
    // The generic location needs no application name, which is not set yet at this point.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base.isEmpty() ? QDir::homePath() : base).filePath(QStringLiteral("Nimbrel"));
}

// With nowhere to write, the library is read from the newer of the two places.
QString newer_existing(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (!second.isFile())
        return a;
    if (!first.isFile())
        return b;
    return second.lastModified() > first.lastModified() ? b : a;
}

// Without a writable place for the library, the lock lives in the temporary folder, named
// after the program's directory.
QString temporary_lock(const QString& app_dir)
{
    const QByteArray hash =
        QCryptographicHash::hash(app_dir.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("nimbrel-%1.lock").arg(QString::fromLatin1(hash.left(24))));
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
    paths.fallback_dir = fallback_dir.isEmpty() ? QString() : QDir(fallback_dir).absolutePath();

    QDir files_dir = dir;
    paths.installed = installed_layout(dir);
    const QString problem = paths.installed ? QString() : directory_problem(paths.APP_DIR);
    if (paths.installed || !problem.isEmpty()) {
        const bool fallback_usable = !paths.fallback_dir.isEmpty()
                                     && QDir().mkpath(paths.fallback_dir)
                                     && directory_problem(paths.fallback_dir).isEmpty();
        if (fallback_usable) {
            files_dir = QDir(paths.fallback_dir);
            paths.relocated_to = paths.fallback_dir;
            paths.relocation_reason = problem;
        } else {
            paths.nowhere_writable = true;
        }
    }
    paths.LOG_FILE = files_dir.filePath(LOG_NAME);
    paths.DATA_FILE = files_dir.filePath(DATA_NAME);
    paths.LOCK_FILE = files_dir.filePath(LOCK_NAME);
    if (paths.nowhere_writable) {
        if (!paths.fallback_dir.isEmpty())
            paths.DATA_FILE = newer_existing(paths.DATA_FILE, QDir(paths.fallback_dir).filePath(DATA_NAME));
        paths.LOCK_FILE = temporary_lock(paths.APP_DIR);
    }
    return paths;
}

const AppPaths& setup_app_paths()
{
    const QString exe = QString::fromStdString(executable_path());
    const QString app_dir = exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
    g_paths = compute_app_paths(app_dir, fallback_location());
    // Say where the files went once, when the relocated log is begun, not on every start.
    const bool new_log = !QFileInfo::exists(g_paths.LOG_FILE);
    if (!open_error_log(g_paths.LOG_FILE.toStdString()) && !g_paths.nowhere_writable)
        log_error("Cannot open " + g_paths.LOG_FILE.toStdString() + "; records go to standard error");
    if (!g_paths.relocated_to.isEmpty() && !g_paths.relocation_reason.isEmpty() && new_log)
        log_error(g_paths.relocation_reason.toStdString() + "; error.log and data.json are kept in "
                  + g_paths.relocated_to.toStdString());
    if (g_paths.nowhere_writable)
        log_error("Neither " + g_paths.APP_DIR.toStdString() + " nor "
                  + g_paths.fallback_dir.toStdString()
                  + " can be written; the library is read from " + g_paths.DATA_FILE.toStdString()
                  + " and no change can be saved");
    return g_paths;
}

const AppPaths& app_paths()
{
    return g_paths;
}

}  // namespace nimbrel
