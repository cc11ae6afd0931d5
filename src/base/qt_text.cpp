/*
 * Converts between UTF-8 and QString without losing leading U+FEFF characters. It also trims
 * Unicode white space from UTF-8 text, decoding code points forward from the start and backward
 * from the end.
 */
#include "base/qt_text.h"

#include <QChar>

#include "base/utf8.h"

namespace nimbrel {

namespace {

bool is_space(char32_t code)
{
    return QChar::isSpace(uint(code));
}

// Where the code point that ends just before `end` begins.
std::size_t previous_code_point(std::string_view text, std::size_t end)
{
    // Steps back over continuation bytes (10xxxxxx) to the lead byte; end must be above 0, which
    // the callers' loop conditions ensure.
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

}  // namespace

QString to_qstring(std::string_view utf8)
{
    constexpr std::string_view MARK = "\xEF\xBB\xBF";
    // Qt drops only a mark at the very start, so the leading ones are counted and put back.
    std::size_t marks = 0;
    // For two marks then "ab", the check at byte 6 meets "ab" and stops with marks at 2, and both
    // are prepended again as U+FEFF.
    while (utf8.substr(marks * MARK.size(), MARK.size()) == MARK)
        ++marks;
    const std::string_view rest = utf8.substr(marks * MARK.size());
    QString text = QString::fromUtf8(rest.data(), static_cast<int>(rest.size()));
    if (marks > 0)
        text.prepend(QString(static_cast<int>(marks), QChar(0xFEFF)));
    return text;
}

std::string to_utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString from_code_points(const uint* points, int count)
{
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uint point = points[i];
        // Code points above U+FFFF take two UTF-16 units, so the reserve above is only a lower
        // bound.
        if (QChar::requiresSurrogates(point)) {
            text.append(QChar(QChar::highSurrogate(point)));
            text.append(QChar(QChar::lowSurrogate(point)));
        } else {
            text.append(QChar(point));
        }
    }
    return text;
}

std::size_t white_space_before(std::string_view utf8, std::size_t end, std::size_t floor)
{
    std::size_t length = 0;
    while (end > floor) {
        const std::size_t at = previous_code_point(utf8, end);
        if (!is_space(decode_utf8(utf8, at, length)))
            break;
        // Example: "ab  " with end 4 steps back over both spaces, stops at 'b' and returns 2.
        end = at;
    }
    return end;
}

std::string_view strip_white_space(std::string_view utf8)
{
    std::size_t begin = 0;
    std::size_t length = 0;
    while (begin < utf8.size() && is_space(decode_utf8(utf8, begin, length)))
        begin += length;
    // On all-space text begin reaches the end, and the backward scan cannot go below it, giving an
    // empty view.
    const std::size_t end = white_space_before(utf8, utf8.size(), begin);
    return utf8.substr(begin, end - begin);
}

}  // namespace nimbrel
