#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace nimbrel {

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

// Whether `p` starts a three-byte sequence with no overlong or surrogate form to rule out: the
// whole of CJK and most other scripts, so it is worth checking before the general decoder.
bool plain_three_byte_sequence(const unsigned char* p, const unsigned char* end)
{
    return p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED && end - p >= 3 && (p[1] & 0xC0) == 0x80
           && (p[2] & 0xC0) == 0x80;
}

// The length of the valid sequence at `at`, or 0, trying the common three-byte form first.
std::size_t checked_length(std::string_view text, std::size_t at)
{
    const auto* const p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const auto* const end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    return plain_three_byte_sequence(p, end) ? 3 : utf8_sequence_length(p, end);
}

}  // namespace

std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const std::ptrdiff_t left = end - p;
    if (lead < 0x80)
        return 1;
    auto continuation = [&](std::ptrdiff_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;  // overlong form or surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;  // overlong form or beyond U+10FFFF
        return 4;
    }
    return 0;
}

bool is_valid_utf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            // ASCII tends to come in runs: skip eight bytes at a time while they are all ASCII.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & HIGH_BITS)
                    break;
                p += 8;
            }
        } else if (plain_three_byte_sequence(p, end)) {
            p += 3;
        } else if (const std::size_t length = utf8_sequence_length(p, end)) {
            p += length;
        } else {
            return false;
        }
    }
    return true;
}

char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > text.size() - at) {
        // A sequence cut off by the end of the text: never read past it.
        length = 1;
        return U'\uFFFD';
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (byte(at + k) & 0x3F);
    return code;
}

char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 1;
    if (lead < 0x80)
        return lead;
    if (checked_length(text, at) == 0)
        return U'\uFFFD';
    return decode_utf8(text, at, length);
}

std::size_t char_length(std::string_view text, std::size_t at)
{
    if (static_cast<unsigned char>(text[at]) < 0x80)
        return 1;
    const std::size_t length = checked_length(text, at);
    return length == 0 ? 1 : length;
}

std::u32string utf8_decode(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        out.push_back(code_point_at(text, at, length));
        at += length;
    }
    return out;
}

void utf8_append(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace nimbrel
