#include "library/search_text.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "library/byte_scan.h"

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

void PairCounts::count(std::string_view text)
{
    _counts.assign(1u << 16, 0);
    // Blocks of 256 bytes out of every 4 KiB: enough to tell common pairs from rare ones.
    constexpr std::size_t BLOCK = 256;
    const std::size_t stride = text.size() < (std::size_t(1) << 20) ? BLOCK : 4096;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at + 1 < text.size(); at += stride) {
        const std::size_t end = std::min(text.size() - 1, at + BLOCK);
        for (std::size_t i = at; i < end; ++i)
            ++_counts[p[i] << 8 | p[i + 1]];
    }
}

namespace {

// How common a byte is in mixed Chinese and English text, roughly.
int commonness(unsigned char c)
{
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
}

}  // namespace

Needle prepare_needle(std::string_view text, const PairCounts* counts)
{
    Needle needle{text, 0};
    if (text.size() < 2)
        return needle;
    const bool counted = counts && !counts->empty();
    auto frequency = [&](std::size_t i) -> std::uint64_t {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        if (counted)
            return (*counts)(a, b);
        return std::uint64_t(commonness(a)) * std::uint64_t(commonness(b));
    };
    std::uint64_t best = frequency(0);
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (const std::uint64_t f = frequency(i); f <= best) {
            best = f;
            needle.anchor = i;
        }
    return needle;
}

std::size_t find_text(std::string_view haystack, const Needle& needle, std::size_t from)
{
    const std::size_t size = needle.text.size();
    if (from > haystack.size() || size > haystack.size() - from)
        return std::string_view::npos;
    if (size == 0)
        return from;
    const char* p = haystack.data() + from + needle.anchor;
    const char* const last = haystack.data() + (haystack.size() - size) + needle.anchor;
    if (size == 1) {
        const void* hit = std::memchr(p, needle.text[0], static_cast<std::size_t>(last - p) + 1);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data())
                   : std::string_view::npos;
    }
    ByteChoice first;
    ByteChoice second;
    first.add(static_cast<unsigned char>(needle.text[needle.anchor]));
    second.add(static_cast<unsigned char>(needle.text[needle.anchor + 1]));
    // The pair's second byte is within the needle, so it is readable at every candidate.
    while ((p = find_pair(p, last, first, second)) != nullptr) {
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
