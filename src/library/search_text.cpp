#include "library/search_text.h"

#include <QString>
#include <cstring>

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
        if ((c & 0xF0) == 0xE0 && i + 2 < size) {
            const char32_t code = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6)
                                  | char32_t(p[i + 2] & 0x3F);
            if (caseless(code)) {
                i += 3;
                continue;
            }
        }
        const QString lowered =
            QString::fromUtf8(text.data(), static_cast<int>(size)).toLower();
        return lowered.toUtf8().toStdString();
    }
    return out;
}

bool contains_text(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return true;
    if (needle.size() > haystack.size())
        return false;
#ifdef __GLIBC__
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
#else
    return haystack.find(needle) != std::string_view::npos;
#endif
}

}  // namespace nimbrel
