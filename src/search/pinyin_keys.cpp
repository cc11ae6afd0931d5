/*
 * Makes and reads the pinyin index's key bytes: a Chinese character's key from the first letters
 * of its readings, and the header before each run of keys, written seven bits a byte and found
 * again by walking back from any key of the run.
 */
#include "search/pinyin_keys.h"

#include <vector>

namespace nimbrel::pinyin_keys {

char han_key(pinyin::CharId id)
{
    const pinyin::Readings readings = pinyin::readings(id);
    // With a single reading the loop below does nothing and that reading's first letter is the
    // key; "行" (xing, hang) gives MULTI.
    const char first = pinyin::syllable(*readings.begin).front();
    for (const std::uint16_t* it = readings.begin + 1; it != readings.end; ++it)
        if (pinyin::syllable(*it).front() != first)
            return MULTI;
    return first;
}

std::uint32_t initials(pinyin::CharId id)
{
    std::uint32_t mask = 0;
    const pinyin::Readings readings = pinyin::readings(id);
    for (const std::uint16_t* it = readings.begin; it != readings.end; ++it)
        mask |= letter_bit(pinyin::syllable(*it).front());
    return mask;
}

std::uint32_t cached_initials(pinyin::CharId id)
{
    static const std::vector<std::uint32_t> table = [] {
        // Slot 0, the id of every character without pinyin, stays 0, so table[id] needs no test
        // for it.
        std::vector<std::uint32_t> masks(pinyin_data::CHAR_COUNT + 1, 0);
        for (std::size_t i = 1; i < masks.size(); ++i)
            masks[i] = initials(static_cast<pinyin::CharId>(i));
        return masks;
    }();
    return table[id];
}

void append_header(std::string& keys, std::size_t field, std::size_t offset)
{
    // The field goes in the low bit: offset 200 in the content (field 1) gives 401, written as
    // 0x83 then 0x91, the highest seven bits first.
    const std::size_t value = offset << 1 | field;
    int shift = 0;
    while (shift + 7 < int(sizeof value * 8) && (value >> (shift + 7)) != 0)
        shift += 7;
    for (; shift >= 0; shift -= 7)
        keys += static_cast<char>(0x80 | ((value >> shift) & 0x7F));
}

std::size_t run_header(const std::string& keys, std::size_t first, std::size_t key, std::size_t& begin)
{
    // Back from the key to the start of its run, then over the run's header.
    begin = key;
    while (begin > first && !is_header(keys[begin - 1]))
        --begin;
    std::size_t header = begin;
    // The bytes just before the run's first key are its header, back to the previous run's last
    // key or the record's first key.
    while (header > first && is_header(keys[header - 1]))
        --header;
    std::size_t value = 0;
    // Rejoins the seven-bit groups highest first, undoing append_header; the caller splits off the
    // field from the low bit.
    for (std::size_t h = header; h < begin; ++h)
        value = value << 7 | (static_cast<unsigned char>(keys[h]) & 0x7F);
    return value;
}

}  // namespace nimbrel::pinyin_keys
