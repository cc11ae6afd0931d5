#include "library/data_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "base/exception_description.h"
#include "library/json_reader.h"

namespace nimbrel {

namespace {

void append_categories(std::string& out, const std::vector<std::string>& categories)
{
    if (categories.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (i)
            out += ',';
        append_json_line_break(out, 2);
        append_json_string(out, categories[i]);
    }
    append_json_line_break(out, 1);
    out += ']';
}

void append_prompts(std::string& out, const std::vector<OrderedJson>& prompts,
                    const std::vector<OrderedJson>& strays)
{
    if (prompts.empty() && strays.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto* list : {&prompts, &strays}) {
        for (const OrderedJson& record : *list) {
            if (!first)
                out += ',';
            first = false;
            append_json_line_break(out, 2);
            append_json(out, record, 2);
        }
    }
    append_json_line_break(out, 1);
    out += ']';
}

}  // namespace

void replace_file(const std::string& path, std::string_view bytes)
{
    QSaveFile file(QString::fromStdString(path));
    // Unbuffered, a failing write reports what the system said (a full disk, say); buffered,
    // the failure surfaces in the commit as "Unknown error".
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw SaveError("Cannot write " + path + ": " + file.errorString().toStdString());
    // A nearly full disk first takes part of the bytes without complaint; writing the rest is
    // what brings out the system's reason.
    const char* next = bytes.data();
    qint64 left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 written = file.write(next, left);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw SaveError("Cannot write " + path + ": " + reason.toStdString());
        }
        next += written;
        left -= written;
    }
    if (!file.commit())
        throw SaveError("Cannot write " + path + ": " + file.errorString().toStdString());
}

DataFile::DataFile(std::string path, Clock clock, SyncFolder sync_folder)
    : _path(std::move(path)), _clock(std::move(clock)), _sync_folder(std::move(sync_folder))
{
}

bool DataFile::exists() const
{
    return QFileInfo::exists(QString::fromStdString(_path));
}

OrderedJson DataFile::read()
{
    QFile file(QString::fromStdString(_path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Cannot open " + _path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error("Cannot read " + _path);
    _last_size = static_cast<std::size_t>(bytes.size());
    return parse_json(std::string_view(bytes.constData(), _last_size));
}

void DataFile::write(const std::vector<std::string>& categories,
                     const std::vector<OrderedJson>& prompts,
                     const std::vector<OrderedJson>& strays, const OrderedJson& settings)
{
    std::string& out = _text;
    out.clear();
    out.reserve(_last_size + _last_size / 8 + 4096);
    out += '{';
    append_json_line_break(out, 1);
    out += "\"categories\": ";
    append_categories(out, categories);
    out += ',';
    append_json_line_break(out, 1);
    out += "\"prompts\": ";
    append_prompts(out, prompts, strays);
    out += ',';
    append_json_line_break(out, 1);
    out += "\"settings\": ";
    append_json(out, settings, 1);
    append_json_line_break(out, 0);
    out += '}';

    if (_unreadable)
        _set_aside_unreadable();
    replace_file(_path, out);
    _last_size = out.size();
    // The rename must reach the disk too, so that a power cut cannot undo it.
    const std::string synced = _sync_folder(QFileInfo(QString::fromStdString(_path)).absolutePath().toStdString());
    if (!synced.empty())
        throw SaveError("Cannot write " + _path + ": syncing its folder failed: " + synced);
}

void DataFile::_set_aside_unreadable()
{
    const QString path = QString::fromStdString(_path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        _unreadable = false;  // gone meanwhile: nothing left to keep
        return;
    }
    const auto when = QDateTime::fromMSecsSinceEpoch(std::llround(_clock() * 1000));
    const QString base = path + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        throw SaveError("Cannot keep the unreadable " + _path + " as " + target.toStdString()
                    + "; it was not replaced");
    _unreadable = false;
}

}  // namespace nimbrel
