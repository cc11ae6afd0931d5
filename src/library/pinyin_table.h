#pragma once

#include <cstdint>
#include <string_view>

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
Readings readings(CharId id);
std::string_view syllable(std::uint16_t index);

}  // namespace nimbrel::pinyin
