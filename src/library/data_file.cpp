#include "library/data_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "base/big_buffer.h"
#include "base/exception_description.h"
#include "json/json.h"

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

bool is_number_text(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
}

// Text goes to the file in pieces of about a 32nd of it, from 32 KiB to 512 KiB, so a save of any
// library holds little of it in memory; the piece is kept for the next save.
std::size_t piece_size(std::uint64_t file_size)
{
    constexpr std::uint64_t SMALLEST = 32 * 1024;
    constexpr std::uint64_t LARGEST = 512 * 1024;
    return static_cast<std::size_t>(std::clamp(file_size / 32, SMALLEST, LARGEST));
}

// A file replaced atomically: written to a temporary file beside it, renamed into place by
// commit(). Destroyed without a commit, the temporary file goes and the file stays as it was.
class Replacement {
public:
    explicit Replacement(const std::string& path) : _path(path), _file(QString::fromStdString(path))
    {
        // Unbuffered, a failing write reports what the system said (a full disk, say); buffered,
        // the failure surfaces in the commit as "Unknown error".
        if (!_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw SaveError("Cannot write " + path + ": " + _file.errorString().toStdString());
    }

    void write(std::string_view bytes)
    {
        // A nearly full disk first takes part of the bytes without complaint; writing the rest
        // is what brings out the system's reason.
        const char* next = bytes.data();
        auto left = static_cast<qint64>(bytes.size());
        while (left > 0) {
            const qint64 written = _file.write(next, left);
            if (written <= 0) {
                const QString reason = _file.errorString();
                _file.cancelWriting();
                throw SaveError("Cannot write " + _path + ": " + reason.toStdString());
            }
            next += written;
            left -= written;
        }
    }

    void commit()
    {
        if (!_file.commit())
            throw SaveError("Cannot write " + _path + ": " + _file.errorString().toStdString());
    }

private:
    std::string _path;
    QSaveFile _file;
};

// The text of a write on its way to the file: what is not yet written, and how much was.
struct Outgoing {
    Replacement& file;
    std::string& text;
    std::size_t piece;
    std::uint64_t written = 0;

    std::uint64_t position() const { return written + text.size(); }
    void send()
    {
        file.write(text);
        written += text.size();
        text.clear();
    }
    void send_if_full()
    {
        if (text.size() >= piece)
            send();
    }
};

// Where the use count of a record stands in the text just appended for it (from `start` on), or
// nullopt when it has none that a number can replace. The record's own keys stand on lines of
// their own at one depth: nothing inside a string (line breaks are escaped) or a nested value
// (deeper) can look like this.
std::optional<std::pair<std::size_t, std::size_t>> count_in(std::string_view text, std::size_t start)
{
    static const std::string key = [] {
        std::string made;
        append_json_line_break(made, 3);
        return made + "\"use_count\": ";
    }();
    const std::size_t found = text.find(key, start);
    if (found == std::string_view::npos)
        return std::nullopt;
    const std::size_t value_at = found + key.size();
    const std::size_t value_end = text.find_first_of(",\r\n", value_at);
    if (value_end == std::string_view::npos || !is_number_text(text.substr(value_at, value_end - value_at)))
        return std::nullopt;
    return std::make_pair(value_at, value_end - value_at);
}

void append_prompts(Outgoing& out, const std::vector<OrderedJson>& prompts,
                    const std::vector<OrderedJson>& strays, std::vector<DataFile::CountPlace>& counts)
{
    counts.clear();
    counts.reserve(prompts.size());
    if (prompts.empty() && strays.empty()) {
        out.text += "[]";
        return;
    }
    out.text += '[';
    bool first = true;
    for (const auto* list : {&prompts, &strays}) {
        for (const OrderedJson& record : *list) {
            if (!first)
                out.text += ',';
            first = false;
            append_json_line_break(out.text, 2);
            const std::size_t start = out.text.size();
            append_json(out.text, record, 2);
            if (list == &prompts) {
                DataFile::CountPlace place;
                if (const auto found = count_in(out.text, start)) {
                    place.at = out.written + found->first;
                    place.length = found->second;
                }
                counts.push_back(place);
            }
            out.send_if_full();
        }
    }
    append_json_line_break(out.text, 1);
    out.text += ']';
}

// Copies the next `length` bytes of `from` to `to` through `buffer`; false when `from` has fewer.
bool copy_bytes(QFile& from, Replacement& to, std::uint64_t length, std::string& buffer, std::size_t piece)
{
    buffer.resize(piece);
    while (length > 0) {
        const auto want = static_cast<qint64>(std::min<std::uint64_t>(length, piece));
        const qint64 got = from.read(buffer.data(), want);
        if (got <= 0)
            return false;
        to.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace

void replace_file(const std::string& path, std::string_view bytes)
{
    Replacement file(path);
    file.write(bytes);
    file.commit();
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
    // Until this write is whole, the file on disk is not what the places below describe.
    _text_in_step = false;
    if (_unreadable)
        _set_aside_unreadable();
    Replacement file(_path);
    std::string& text = _piece;
    text.clear();
    Outgoing out{file, text, piece_size(_last_size)};
    // A piece is sent once it is full, with the record that filled it: room for that record
    // too, or the string would double.
    text.reserve(out.piece + out.piece / 4);
    text += '{';
    append_json_line_break(text, 1);
    text += "\"categories\": ";
    append_categories(text, categories);
    text += ',';
    append_json_line_break(text, 1);
    text += "\"prompts\": ";
    append_prompts(out, prompts, strays, _counts);
    text += ',';
    append_json_line_break(text, 1);
    text += "\"settings\": ";
    append_json(text, settings, 1);
    append_json_line_break(text, 0);
    text += '}';
    const std::uint64_t size = out.position();
    out.send();
    file.commit();
    _written(size);
    _written_categories = categories;
    _written_settings = settings;
    _text_in_step = true;
}

bool DataFile::write_use_count(std::size_t index, const OrderedJson& count,
                               const std::vector<std::string>& categories, const OrderedJson& settings)
{
    if (!_text_in_step || _unreadable || index >= _counts.size() || _counts[index].length == 0
        || !(count.is_number() || is_raw_number(count))
        || categories != _written_categories || settings != _written_settings)
        return false;
    // The file must still be the one last written: same size and time, a number in place.
    const QString path = QString::fromStdString(_path);
    const QFileInfo info(path);
    if (static_cast<std::uint64_t>(info.size()) != _last_size
        || info.lastModified().toMSecsSinceEpoch() != _last_modified)
        return false;
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const CountPlace place = _counts[index];
    std::string value;
    append_json(value, count, 3);

    // The last file copied with the new number in place: nothing is serialised again.
    _text_in_step = false;
    Replacement file(_path);
    std::string& buffer = _piece;
    const std::size_t piece = piece_size(_last_size);
    if (!copy_bytes(old, file, place.at, buffer, piece))
        return false;
    std::string before(place.length, '\0');
    if (old.read(before.data(), static_cast<qint64>(place.length)) != static_cast<qint64>(place.length)
        || !is_number_text(before))
        return false;
    file.write(value);
    if (!copy_bytes(old, file, _last_size - place.at - place.length, buffer, piece) || !old.atEnd())
        return false;
    file.commit();
    const auto shift = static_cast<std::int64_t>(value.size()) - static_cast<std::int64_t>(place.length);
    _counts[index].length = value.size();
    for (std::size_t i = index + 1; i < _counts.size(); ++i)
        _counts[i].at = static_cast<std::uint64_t>(static_cast<std::int64_t>(_counts[i].at) + shift);
    _written(static_cast<std::uint64_t>(static_cast<std::int64_t>(_last_size) + shift));
    _text_in_step = true;
    return true;
}

void DataFile::_written(std::uint64_t size)
{
    _last_size = size;
    _last_modified = QFileInfo(QString::fromStdString(_path)).lastModified().toMSecsSinceEpoch();
    if (_piece.capacity() > 2 * piece_size(size))
        std::string().swap(_piece);  // a record far larger than a piece passed through, or the file shrank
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
