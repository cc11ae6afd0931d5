#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "json/json.h"
#include "json/json_cursor.h"
#include "json/json_string_paths.h"

#ifdef NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace nimbrel {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// How each byte that cannot stand in a JSON string as itself is written: the control characters,
// '"' (0x22) and '\\' (0x5C), the highest. Eight bytes an entry, so that one store writes any of
// them; the last byte is the length of the escape.
constexpr std::size_t ESCAPE_TABLE_SIZE = '\\' + 1;
struct Escape {
    char text[7];
    unsigned char size;  // 0: the byte stands as itself
};
constexpr std::array<Escape, ESCAPE_TABLE_SIZE> ESCAPES = [] {
    std::array<Escape, ESCAPE_TABLE_SIZE> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = {{'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0xF], 0}, 6};
    const std::pair<char, char> short_forms[] = {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                                                 {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
    for (const auto& [c, letter] : short_forms)
        table[static_cast<std::size_t>(c)] = {{'\\', letter, 0, 0, 0, 0, 0}, 2};
    return table;
}();
static_assert(sizeof(Escape) == 8);

bool is_escaped(unsigned char c)
{
    return c < ESCAPE_TABLE_SIZE && ESCAPES[c].size != 0;
}

// Room kept free beyond the bytes still to be copied: for the closing quote and for stores of a
// whole word or a whole escape entry that reach past the bytes they mean.
constexpr std::size_t SLACK = 40;
// The most an escape adds beyond the byte it stands for.
constexpr std::size_t ESCAPE_GROWTH = 5;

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

// Copies and escapes [p, stop) one byte at a time, making room as escapes need it; the text goes
// on to `end`. Returns where the next byte goes.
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

// Writes text that is not valid UTF-8 between quotes, each byte that starts no valid sequence as
// U+FFFD.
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

// Writes the escaped text of valid UTF-8 between quotes, copying eight bytes a step and looking
// at them one by one only where a step holds a byte to escape.
void write_valid(JsonCursor& cursor, std::string_view text)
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

using WriteString = void (*)(JsonCursor& cursor, std::string_view text);

// Checks the text with `is_valid` first, then writes it or repairs it.
template <bool (*is_valid)(std::string_view)>
void write_checked(JsonCursor& cursor, std::string_view text)
{
    if (is_valid(text))
        write_valid(cursor, text);
    else
        write_repaired(cursor, text);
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

// simdjson checks UTF-8 with the widest vectors the processor has, chosen as it runs; a short
// ASCII string (a key, an id, a date) is settled before the call.
bool is_valid_by_simdjson(std::string_view text)
{
    return is_short_ascii(text) || simdjson::validate_utf8(text.data(), text.size());
}
#endif

WriteString& chosen_write_string()
{
#ifdef NIMBREL_HAVE_SIMDJSON
    static WriteString chosen = write_checked<is_valid_by_simdjson>;
#else
    static WriteString chosen = write_checked<is_valid_utf8>;
#endif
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
    append_with<write_checked<is_valid_utf8>>(out, text);
}

std::vector<JsonStringPath> json_string_paths()
{
    std::vector<JsonStringPath> paths = {{"plain", append_json_string_portable, write_checked<is_valid_utf8>}};
#ifdef NIMBREL_HAVE_SIMDJSON
    paths.push_back({"plain, UTF-8 checked by simdjson", append_with<write_checked<is_valid_by_simdjson>>,
                     write_checked<is_valid_by_simdjson>});
#endif
    return paths;
}

void use_json_string_path(const JsonStringPath& path)
{
    chosen_write_string() = path.write;
}

}  // namespace nimbrel
