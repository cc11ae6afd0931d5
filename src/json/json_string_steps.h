#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "json/json_cursor.h"

// The pieces the ways of writing a JSON string share: the escapes, the room each keeps ahead,
// the plain byte-by-byte steps, and (on x86 with GCC or Clang) the vector paths, whose
// instructions are chosen as the program runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NIMBREL_JSON_X86 1
#endif

namespace nimbrel::json_steps {

inline constexpr char HEX_DIGITS[] = "0123456789abcdef";

// How each byte that cannot stand in a JSON string as itself is written: the control characters,
// '"' (0x22) and '\\' (0x5C), the highest. Eight bytes an entry, so that one store writes any of
// them; the last byte is the length of the escape.
inline constexpr std::size_t ESCAPE_TABLE_SIZE = '\\' + 1;
struct Escape {
    char text[7];
    unsigned char size;  // 0: the byte stands as itself
};
inline constexpr std::array<Escape, ESCAPE_TABLE_SIZE> ESCAPES = [] {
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

inline bool is_escaped(unsigned char c)
{
    return c < ESCAPE_TABLE_SIZE && ESCAPES[c].size != 0;
}

// Room kept free beyond the bytes still to be copied: for the closing quote and for stores of a
// whole vector or a whole escape entry that reach past the bytes they mean.
inline constexpr std::size_t SLACK = 40;
// The most an escape adds beyond the byte it stands for.
inline constexpr std::size_t ESCAPE_GROWTH = 5;

// Copies and escapes [p, stop) one byte at a time, making room as escapes need it; the text goes
// on to `end`. Returns where the next byte goes.
char* write_bytes(JsonCursor& cursor, char* at, const unsigned char* p, const unsigned char* stop,
                  const unsigned char* end);
// Writes text that is not valid UTF-8 between quotes, each byte that starts no valid sequence as
// U+FFFD.
void write_repaired(JsonCursor& cursor, std::string_view text);

#ifdef NIMBREL_JSON_X86
bool has_ssse3();
// Writes valid UTF-8 between quotes, sixteen bytes a step.
void write_valid_ssse3(JsonCursor& cursor, std::string_view text);
bool has_avx512_compress();
// Writes any text between quotes, checking its UTF-8 on the way, sixty-four bytes a step.
void write_string_avx512(JsonCursor& cursor, std::string_view text);
#endif

}  // namespace nimbrel::json_steps
