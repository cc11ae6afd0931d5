#include "search/case_folding.h"

#include <QString>
#include <cstdint>
#include <cstring>

#include "base/qt_text.h"

namespace nimbrel {

namespace {

// Code points that have no case mapping and are common in Chinese text: CJK symbols, kana,
// ideographs, Yi, Hangul, general punctuation and full-width punctuation (not the full-width
// Latin letters, which do have case).
bool caseless(char32_t c)
{
    return (c >= 0x2000 && c <= 0x206F) || (c >= 0x2E80 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF01 && c <= 0xFF20);
}

// The position of the first character of `text` that lower-casing may change other than the
// ASCII letters A-Z, or npos. Any byte beyond ASCII that does not begin a caseless character
// counts as such, invalid UTF-8 included.
std::size_t first_beyond_ascii_case(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xF0) == 0xE0 && i + 2 < size && (p[i + 1] & 0xC0) == 0x80
            && (p[i + 2] & 0xC0) == 0x80) {
            const char32_t code = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6)
                                  | char32_t(p[i + 2] & 0x3F);
            if (caseless(code)) {
                i += 3;
                continue;
            }
        }
        return i;
    }
    return std::string_view::npos;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(fold_ascii(static_cast<unsigned char>(c)));
    return out;
}

std::string qt_lower(std::string_view text)
{
    return nimbrel::to_qstring(text).toLower().toUtf8().toStdString();
}

}  // namespace

std::string lower_utf8(std::string_view text)
{
    return first_beyond_ascii_case(text) == std::string_view::npos ? ascii_lower(text) : qt_lower(text);
}

bool lower_case_is_ascii(std::string_view text)
{
    return first_beyond_ascii_case(text) == std::string_view::npos || qt_lower(text) == ascii_lower(text);
}

}  // namespace nimbrel
