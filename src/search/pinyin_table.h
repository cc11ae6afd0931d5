#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/pinyin_table_data.h"

// The pinyin readings of Chinese characters, without tone marks, most common reading first.
namespace nimbrel::pinyin {

// Characters are named by a small number: 1 and up for those with pinyin, 0 for every other.
using CharId = std::uint16_t;

CharId char_id(char32_t code_point);

// The readings of a character with pinyin, as indices of syllable().
struct Readings {
    const std::uint16_t* begin;
    const std::uint16_t* end;
};
// Inline: the search asks for them at every candidate character.
inline Readings readings(CharId id)
{
    const std::size_t i = id - 1u;
    return {pinyin_data::READINGS + pinyin_data::READING_STARTS[i],
            pinyin_data::READINGS + pinyin_data::READING_STARTS[i + 1]};
}
inline std::string_view syllable(std::uint16_t index)
{
    return {pinyin_data::SYLLABLES[index], pinyin_data::SYLLABLE_LENGTHS[index]};
}
inline std::size_t syllable_count()
{
    return pinyin_data::SYLLABLE_COUNT;
}

}  // namespace nimbrel::pinyin
