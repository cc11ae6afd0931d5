#include "library/data_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/big_buffer.h"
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

// Notes where each record of `prompts` begins in `out`, and where the last one ends.
void append_prompts(std::string& out, const std::vector<OrderedJson>& prompts,
                    const std::vector<OrderedJson>& strays, std::vector<std::size_t>& record_starts)
{
    record_starts.clear();
    if (prompts.empty() && strays.empty()) {
        out += "[]";
        record_starts.push_back(out.size());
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
            if (list == &prompts)
                record_starts.push_back(out.size());
            append_json(out, record, 2);
        }
        if (list == &prompts)
            record_starts.push_back(out.size());
    }
    append_json_line_break(out, 1);
    out += ']';
}

bool is_number_text(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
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
    // Whatever is read now, the text of the last write no longer stands for the library.
    _text_in_step = false;
    QFile file(QString::fromStdString(_path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Error("Cannot open " + _path);
    // Read straight into memory with room after the text, where the parser reads it in place.
    // A file that grows while it is read (another program writing it) is read to its end.
    std::size_t capacity = static_cast<std::size_t>(std::max<qint64>(file.size(), 0)) + 1;
    auto buffer = std::make_unique<BigBuffer>(capacity + JSON_READ_PADDING);
    std::size_t length = 0;
    for (;;) {
        const qint64 got = file.read(buffer->data() + length, static_cast<qint64>(capacity - length));
        if (got < 0)
            throw Error("Cannot read " + _path);
        length += static_cast<std::size_t>(got);
        if (got == 0 || file.atEnd())
            break;
        if (length == capacity) {
            capacity *= 2;
            auto larger = std::make_unique<BigBuffer>(capacity + JSON_READ_PADDING);
            std::memcpy(larger->data(), buffer->data(), length);
            buffer = std::move(larger);
        }
    }
    std::memset(buffer->data() + length, 0, JSON_READ_PADDING);
    _last_size = length;
    return parse_json_padded(std::string_view(buffer->data(), length));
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
    append_prompts(out, prompts, strays, _record_starts);
    out += ',';
    append_json_line_break(out, 1);
    out += "\"settings\": ";
    append_json(out, settings, 1);
    append_json_line_break(out, 0);
    out += '}';
    _written_categories = categories;
    _written_settings = settings;
    _text_in_step = true;
    _replace_file();
}

bool DataFile::write_use_count(std::size_t index, const OrderedJson& count,
                               const std::vector<std::string>& categories, const OrderedJson& settings)
{
    if (!_text_in_step || _unreadable || index + 1 >= _record_starts.size()
        || !(count.is_number() || is_raw_number(count))
        || categories != _written_categories || settings != _written_settings)
        return false;
    // The record's own keys stand on lines of their own at one depth: nothing inside a string
    // (line breaks are escaped) or a nested value (deeper) can look like this.
    std::string key;
    append_json_line_break(key, 3);
    key += "\"use_count\": ";
    const std::size_t record_end = _record_starts[index + 1];
    const std::size_t found = _text.find(key, _record_starts[index]);
    if (found == std::string::npos || found >= record_end)
        return false;
    const std::size_t value_at = found + key.size();
    const std::size_t value_end = _text.find_first_of(",\r\n", value_at);
    if (value_end == std::string::npos || value_end > record_end
        || !is_number_text(std::string_view(_text).substr(value_at, value_end - value_at)))
        return false;
    std::string value;
    append_json(value, count, 3);
    _text.replace(value_at, value_end - value_at, value);
    const auto shift = static_cast<std::ptrdiff_t>(value.size()) - static_cast<std::ptrdiff_t>(value_end - value_at);
    for (std::size_t i = index + 1; i < _record_starts.size(); ++i)
        _record_starts[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(_record_starts[i]) + shift);
    _replace_file();
    return true;
}

void DataFile::_replace_file()
{
    const std::string& out = _text;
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
