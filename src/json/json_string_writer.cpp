#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "json/json_cursor.h"
#include "json/json_string_paths.h"
#include "json/json_string_steps.h"
#include "json/json.h"

#ifdef NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace nimbrel {

namespace json_steps {

namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Writes the escape of `c` at `at`, making room first if the rest of the text (`left` bytes after
// `c`) might then not fit.
char* write_escape(JsonCursor& cursor, char* at, unsigned char c, std::size_t left)
{
    if (static_cast<std::size_t>(cursor.end - at) < left + SLACK + ESCAPE_GROWTH) {
        cursor.at = at;
        cursor.need(left + left / 8 + SLACK + ESCAPE_GROWTH);
        at = cursor.at;
    }
    std::memcpy(at, &ESCAPES[c], sizeof(Escape));
    return at + ESCAPES[c].size;
}

}  // namespace

char* write_bytes(JsonCursor& cursor, char* at, const unsigned char* p, const unsigned char* const stop,
                  const unsigned char* const end)
{
    while (p < stop) {
        const unsigned char c = *p++;
        if (is_escaped(c))
            at = write_escape(cursor, at, c, static_cast<std::size_t>(end - p));
        else
            *at++ = static_cast<char>(c);
    }
    return at;
}

void write_repaired(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // At most six bytes for each one: the longest escape.
    cursor.need(6 * text.size() + SLACK);
    char* at = cursor.at;
    *at++ = '"';
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (is_escaped(c)) {
                std::memcpy(at, &ESCAPES[c], sizeof(Escape));
                at += ESCAPES[c].size;
            } else {
                *at++ = static_cast<char>(c);
            }
            ++p;
        } else if (const std::size_t length = utf8_sequence_length(p, end)) {
            std::memcpy(at, p, length);
            at += length;
            p += length;
        } else {
            std::memcpy(at, REPLACEMENT_CHARACTER.data(), REPLACEMENT_CHARACTER.size());
            at += REPLACEMENT_CHARACTER.size();
            ++p;
        }
    }
    *at++ = '"';
    cursor.at = at;
}

}  // namespace json_steps

namespace {

using namespace json_steps;

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

bool has_zero_byte(std::uint64_t x)
{
    return ((x - ONES) & ~x & HIGH_BITS) != 0;
}

// Whether any of the eight bytes is a control character, '"' or '\\' (bytes from 0x80 up are not).
bool has_escaped_byte(std::uint64_t word)
{
    const std::uint64_t below_space = (word - ONES * 0x20) & ~word & HIGH_BITS;
    return below_space != 0 || has_zero_byte(word ^ (ONES * '"')) || has_zero_byte(word ^ (ONES * '\\'));
}

// Writes the escaped text of valid UTF-8 between quotes, copying eight bytes a step in plain code
// and looking at them one by one only where a step holds a byte to escape.
void write_valid_portable(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    cursor.need(text.size() + SLACK);
    char* at = cursor.at;
    *at++ = '"';
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (has_escaped_byte(word)) {
            at = write_bytes(cursor, at, p, p + 8, end);
        } else {
            std::memcpy(at, &word, 8);
            at += 8;
        }
        p += 8;
    }
    at = write_bytes(cursor, at, p, end, end);
    *at++ = '"';
    cursor.at = at;
}

#ifdef NIMBREL_HAVE_SIMDJSON
// Whether the text is ASCII and short enough that a check of its own costs more than this one.
bool is_short_ascii(std::string_view text)
{
    constexpr std::size_t SHORT = 48;
    if (text.size() > SHORT)
        return false;
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        bits |= word;
    }
    for (; at < text.size(); ++at)
        bits |= static_cast<unsigned char>(text[at]);
    return (bits & HIGH_BITS) == 0;
}
#endif

// Whether the text is valid UTF-8, by the quickest check for its length.
bool is_valid_text(std::string_view text)
{
#ifdef NIMBREL_HAVE_SIMDJSON
    // simdjson checks UTF-8 with the widest vectors the processor has, chosen as it runs; a
    // short ASCII string (a key, an id, a date) is settled before the call.
    return is_short_ascii(text) || simdjson::validate_utf8(text.data(), text.size());
#else
    return is_valid_utf8(text);
#endif
}

using WriteString = void (*)(JsonCursor& cursor, std::string_view text);

// Checks the text first, then writes it with `write_valid` or repairs it.
template <void (*write_valid)(JsonCursor&, std::string_view)>
void write_checked(JsonCursor& cursor, std::string_view text)
{
    if (is_valid_text(text))
        write_valid(cursor, text);
    else
        write_repaired(cursor, text);
}

WriteString fastest_write_string()
{
#ifdef NIMBREL_JSON_X86
    if (has_avx512_compress())
        return write_string_avx512;
    if (has_ssse3())
        return write_checked<write_valid_ssse3>;
#endif
    return write_checked<write_valid_portable>;
}

// Plain code alone, the UTF-8 check included.
void write_portable(JsonCursor& cursor, std::string_view text)
{
    if (is_valid_utf8(text))
        write_valid_portable(cursor, text);
    else
        write_repaired(cursor, text);
}

WriteString& chosen_write_string()
{
    static WriteString chosen = fastest_write_string();
    return chosen;
}

template <WriteString write>
void append_with(std::string& out, std::string_view text)
{
    JsonCursor cursor(out);
    write(cursor, text);
}

}  // namespace

void write_json_string(JsonCursor& cursor, std::string_view text)
{
    chosen_write_string()(cursor, text);
}

void append_json_string(std::string& out, std::string_view text)
{
    JsonCursor cursor(out);
    write_json_string(cursor, text);
}

void append_json_string_portable(std::string& out, std::string_view text)
{
    append_with<write_portable>(out, text);
}

std::vector<JsonStringPath> json_string_paths()
{
    std::vector<JsonStringPath> paths = {{"plain", append_json_string_portable, write_portable}};
#ifdef NIMBREL_HAVE_SIMDJSON
    paths.push_back({"plain, UTF-8 checked by simdjson", append_with<write_checked<write_valid_portable>>,
                     write_checked<write_valid_portable>});
#endif
#ifdef NIMBREL_JSON_X86
    if (has_ssse3())
        paths.push_back({"SSSE3", append_with<write_checked<write_valid_ssse3>>, write_checked<write_valid_ssse3>});
    if (has_avx512_compress())
        paths.push_back({"AVX-512", append_with<write_string_avx512>, write_string_avx512});
#endif
    return paths;
}

void use_json_string_path(const JsonStringPath& path)
{
    chosen_write_string() = path.write;
}

}  // namespace nimbrel
