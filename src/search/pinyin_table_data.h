#pragma once

#include <cstddef>
#include <cstdint>

// The character-to-pinyin table generated at build time (tools/make_pinyin_table.cpp): the
// syllables in alphabetical order; the characters by code point; for character i, the syllable
// indices READINGS[READING_STARTS[i] .. READING_STARTS[i + 1]), most common reading first.
namespace nimbrel::pinyin_data {

extern const char* const SYLLABLES[];
extern const std::uint8_t SYLLABLE_LENGTHS[];
extern const std::size_t SYLLABLE_COUNT;
extern const std::uint32_t CHARS[];
extern const std::size_t CHAR_COUNT;
extern const std::uint16_t READING_STARTS[];
extern const std::uint16_t READINGS[];

}  // namespace nimbrel::pinyin_data
