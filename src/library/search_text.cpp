#include "library/search_text.h"

#include <QString>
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

}  // namespace

std::string lower_utf8(std::string_view text)
{
    std::string out(text);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                out[i] = static_cast<char>(c + ('a' - 'A'));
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
        const QString lowered =
            nimbrel::to_qstring(std::string_view(text.data(), size)).toLower();
        return lowered.toUtf8().toStdString();
    }
    return out;
}

Needle prepare_needle(std::string_view text)
{
    // How common a byte is in mixed Chinese and English text, roughly.
    auto commonness = [](unsigned char c) {
        static constexpr std::string_view LETTERS = "etaoinshrdlcumwfgypbvkjxqz";
        if (c == ' ' || c == '\n')
            return 1000;
        if (c >= 0xE0 && c <= 0xEF)
            return 700;  // lead byte of most CJK characters
        if (const std::size_t at = LETTERS.find(char(c)); at != std::string_view::npos)
            return 800 - 25 * int(at);
        if (c >= 0x80 && c <= 0xBF)
            return 150;  // continuation bytes spread over 64 values
        if (c >= '0' && c <= '9')
            return 300;
        return c < 0x80 ? 250 : 100;
    };
    Needle needle{text, 0};
    for (std::size_t i = 1; i < text.size(); ++i)
        if (commonness(static_cast<unsigned char>(text[i]))
            <= commonness(static_cast<unsigned char>(text[needle.anchor])))
            needle.anchor = i;
    return needle;
}

std::size_t find_text(std::string_view haystack, const Needle& needle, std::size_t from)
{
    const std::size_t size = needle.text.size();
    if (from > haystack.size() || size > haystack.size() - from)
        return std::string_view::npos;
    if (size == 0)
        return from;
    const char anchor_byte = needle.text[needle.anchor];
    const char* p = haystack.data() + from + needle.anchor;
    const char* const last = haystack.data() + (haystack.size() - size) + needle.anchor;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, anchor_byte, static_cast<std::size_t>(last - p) + 1));
        if (!p)
            break;
        if (std::memcmp(p - needle.anchor, needle.text.data(), size) == 0)
            return static_cast<std::size_t>(p - needle.anchor - haystack.data());
        ++p;
    }
    return std::string_view::npos;
}

bool contains_text(std::string_view haystack, const Needle& needle)
{
    return find_text(haystack, needle, 0) != std::string_view::npos;
}

}  // namespace nimbrel
