/*
 * Keeps dated copies of the data file in a "backups" folder beside it and restores from them.
 * Every copy goes through _copy, which reads the whole file, names the copy after the clock's
 * local second and the reason, and adds a number when that second already has copies. It then
 * writes the copy with replace_file and syncs the folder, and _trim removes the oldest copies
 * beyond keep. entries is the shared view of the folder: only names matching the copy pattern
 * count, sorted oldest first. _day_done remembers the local day known to hold a copy, so
 * before_save stops scanning the folder once a copy of that day is seen or made.
 */
#include "library/backup_shelf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/error_log.h"
#include "base/exception_description.h"
#include "json/json.h"

namespace nimbrel {
namespace {

const QString STAMP_FORMAT = QStringLiteral("yyyyMMdd-HHmmss");

const QRegularExpression& copy_name()
{
    // Captures the stamp, the reason and the optional copy number; a name without a number is that
    // second's first copy.
    static const QRegularExpression pattern(QStringLiteral(
        "^data-(\\d{8}-\\d{6})-(daily|before-import|before-delete|before-restore)(?:-(\\d+))?\\.json$"));
    return pattern;
}

const char* reason_name(BackupShelf::Reason reason)
{
    switch (reason) {
    case BackupShelf::Reason::Daily: return "daily";
    case BackupShelf::Reason::BeforeImport: return "before-import";
    case BackupShelf::Reason::BeforeDelete: return "before-delete";
    case BackupShelf::Reason::BeforeRestore: return "before-restore";
    }
    // Reached only for a value outside the enumerators.
    return "daily";
}

struct Entry {
    QString name;
    QString stamp;
    int number;
};

// The copies in the folder, oldest first (other files are the user's and are left alone).
std::vector<Entry> entries(const QString& folder)
{
    std::vector<Entry> found;
    const QStringList names = QDir(folder).entryList({QStringLiteral("data-*.json")}, QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = copy_name().match(name);
        if (match.hasMatch())
            found.push_back({name, match.captured(1), match.captured(3).isEmpty() ? 1 : match.captured(3).toInt()});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        // The stamp format sorts as text in time order, and the number orders the copies of one
        // second.
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    return found;
}

QByteArray read_whole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return bytes;
}

// The number of records of a library's text; throws when it is not a library.
std::size_t prompt_count(const QByteArray& bytes)
{
    // Anything thrown while parsing reaches the caller, which treats it like "not a library". A
    // missing "prompts" list counts as zero records, and entries that are not objects are not
    // counted.
    const OrderedJson data = parse_json(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!data.is_object())
        throw Error("not a library");
    const auto prompts = data.find("prompts");
    if (prompts == data.end())
        return 0;
    if (!prompts->is_array())
        throw Error("not a library");
    return static_cast<std::size_t>(std::count_if(prompts->begin(), prompts->end(),
                                                  [](const OrderedJson& record) { return record.is_object(); }));
}

}  // namespace

BackupShelf::BackupShelf(std::string data_file, Clock clock, DataFile::SyncFolder sync_folder)
    : _data_file(std::move(data_file)), _clock(std::move(clock)), _sync_folder(std::move(sync_folder))
{
    const QFileInfo info(QString::fromStdString(_data_file));
    _folder = info.absoluteDir().filePath(QStringLiteral("backups")).toStdString();
}

std::string BackupShelf::_today() const
{
    // The clock gives seconds as a double; the day is the local date of its milliseconds.
    return QDateTime::fromMSecsSinceEpoch(std::llround(_clock() * 1000))
        .toString(QStringLiteral("yyyyMMdd"))
        .toStdString();
}

void BackupShelf::before_save(int keep, bool file_loaded)
{
    const std::string today = _today();
    // A day already settled costs no folder scan.
    if (today == _day_done)
        return;
    if (!file_loaded) {
        _day_done = today;
        return;
    }
    const QString prefix = QStringLiteral("%1-").arg(QString::fromStdString(today));
    for (const Entry& entry : entries(QString::fromStdString(_folder))) {
        // A copy of any reason made today counts, so the daily copy is skipped after an import or
        // delete copy.
        if (entry.stamp.startsWith(prefix)) {
            _day_done = today;
            return;
        }
    }
    if (!QFileInfo::exists(QString::fromStdString(_data_file))) {
        _day_done = today;  // the day's first save makes the file: nothing came before it
        return;
    }
    try {
        _copy(Reason::Daily);
        _day_done = today;
        // _day_done is set only after a good copy, so a failure is retried at the next save;
        // trimming happens after the day is marked.
        _trim(keep);
    } catch (const std::exception& error) {
        // Tried again at the next save, and logged once a day.
        if (_day_failed != today)
            log_error(std::string("The day's backup copy of the library failed: ") + error.what());
        _day_failed = today;
    }
}

std::string BackupShelf::keep_copy(Reason reason, int keep)
{
    if (!QFileInfo::exists(QString::fromStdString(_data_file)))
        return std::string();
    try {
        std::string path = _copy(reason);
        // Marking the day stops a later before_save from adding a daily copy.
        _day_done = _today();
        _trim(keep);
        return path;
    } catch (const std::exception& error) {
        log_error(std::string("A backup copy of the library failed: ") + error.what());
        return std::string();
    }
}

std::string BackupShelf::_copy(Reason reason)
{
    const QString source = QString::fromStdString(_data_file);
    const QByteArray bytes = read_whole(source);
    const QString folder = QString::fromStdString(_folder);
    if (!QDir().mkpath(folder))
        throw Error("Cannot make the folder " + _folder);
    const QString stamp = QDateTime::fromMSecsSinceEpoch(std::llround(_clock() * 1000)).toString(STAMP_FORMAT);
    const QString base = QStringLiteral("data-%1-%2").arg(stamp, QLatin1String(reason_name(reason)));
    // Example: with copies numbered 1 and 2 at this stamp, n starts at 3 and the name ends in
    // "-3.json".
    int number = 0;
    for (const Entry& entry : entries(folder))
        if (entry.stamp == stamp)
            number = std::max(number, entry.number);
    const QDir dir(folder);
    const auto name_for = [&](int n) {
        return dir.filePath(n == 1 ? base + QStringLiteral(".json") : QStringLiteral("%1-%2.json").arg(base).arg(n));
    };
    int n = number + 1;
    QString target = name_for(n);
    // A dangling symbolic link reports false from QFileInfo::exists but still holds the name, so
    // it is skipped too.
    while (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        target = name_for(++n);
    replace_file(target.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The sync callback returns an error text, empty on success.
    const std::string synced = _sync_folder(_folder);
    if (!synced.empty())
        throw Error("Cannot write " + target.toStdString() + ": syncing its folder failed: " + synced);
    return target.toStdString();
}

void BackupShelf::_trim(int keep)
{
    const QString folder = QString::fromStdString(_folder);
    std::vector<Entry> found = entries(folder);
    // At least one copy always stays. Example: 12 copies with keep 10 remove the two oldest, at i
    // = 0 and 1.
    const std::size_t limit = static_cast<std::size_t>(std::max(keep, 1));
    for (std::size_t i = 0; i + limit < found.size(); ++i) {
        const QString path = QDir(folder).filePath(found[i].name);
        if (!QFile::remove(path))
            log_error("Cannot remove the old backup copy " + path.toStdString());
    }
}

std::vector<BackupCopy> BackupShelf::list() const
{
    const QString folder = QString::fromStdString(_folder);
    std::vector<BackupCopy> copies;
    const std::vector<Entry> found = entries(folder);
    // Walking the sorted list backwards gives newest first.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const QString path = QDir(folder).filePath(it->name);
        try {
            const std::size_t count = prompt_count(read_whole(path));
            const QDateTime when = QDateTime::fromString(it->stamp, STAMP_FORMAT);
            // The stamp is read back as local time and turned into seconds.
            copies.push_back({path.toStdString(), when.toMSecsSinceEpoch() / 1000.0, count});
        } catch (const std::exception&) {
            // A damaged copy is of no use for a restore; it ages out like the others.
        }
    }
    return copies;
}

void BackupShelf::restore(const std::string& copy_path, int keep)
{
    const QByteArray bytes = read_whole(QString::fromStdString(copy_path));
    try {
        // The copy is checked before anything is touched; a failing check throws with the data
        // file unchanged.
        prompt_count(bytes);
    } catch (const std::exception& error) {
        throw Error(copy_path + " is not a readable library: " + error.what());
    }
    if (QFileInfo::exists(QString::fromStdString(_data_file))) {
        // If keeping the current file fails, _copy throws and the data file is not replaced.
        _copy(Reason::BeforeRestore);
        _day_done = _today();
    }
    replace_file(_data_file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const std::string synced = _sync_folder(QFileInfo(QString::fromStdString(_data_file)).absolutePath().toStdString());
    if (!synced.empty())
        throw SaveError("Cannot write " + _data_file + ": syncing its folder failed: " + synced);
    // Trimming comes last, after the new data file and its folder are written.
    _trim(keep);
}

}  // namespace nimbrel
