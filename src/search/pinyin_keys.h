#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "search/pinyin_table.h"

// The bytes of the pinyin index's keys (PinyinIndex): one a character, a header before each run
// of characters, BARRIER after each record.
namespace nimbrel::pinyin_keys {

constexpr char BARRIER = '\x01';
// The key of a Chinese character whose readings start with different letters.
constexpr char MULTI = '*';

inline bool is_ascii_alnum(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

inline std::uint32_t letter_bit(char letter)
{
    return letter >= 'a' && letter <= 'z' ? 1u << (letter - 'a') : 0u;
}

// The key byte of a character with pinyin: the first letter of its readings, MULTI when they
// start differently.
char han_key(pinyin::CharId id);
// The first letters of a character's readings, one bit per letter.
std::uint32_t initials(pinyin::CharId id);
// initials(), from a table made once.
std::uint32_t cached_initials(pinyin::CharId id);

// Header bytes have the top bit set, which no key has.
inline bool is_header(char key)
{
    return static_cast<unsigned char>(key) >= 0x80;
}
// A run's header: where it begins in the record's text, as its byte offset in the name (field
// 0) or the content (field 1) times two plus the field, seven bits a byte from the highest.
void append_header(std::string& keys, std::size_t field, std::size_t offset);
// The header of the run that holds key `key` of `keys` (whose record begins at `first`);
// `begin` receives the key the run begins at.
std::size_t run_header(const std::string& keys, std::size_t first, std::size_t key, std::size_t& begin);

}  // namespace nimbrel::pinyin_keys
