#include "search/pinyin_table.h"

#include <algorithm>
#include <vector>


namespace nimbrel::pinyin {

namespace {

// The blocks that hold nearly every character in use (CJK Extension A and the Unified
// Ideographs) are looked up directly; the rest by binary search.
constexpr char32_t DENSE_FIRST = 0x3400;
constexpr char32_t DENSE_LAST = 0x9FFF;

const std::vector<CharId>& dense_ids()
{
    static const std::vector<CharId> ids = [] {
        std::vector<CharId> table(DENSE_LAST - DENSE_FIRST + 1, 0);
        for (std::size_t i = 0; i < pinyin_data::CHAR_COUNT; ++i) {
            const char32_t cp = pinyin_data::CHARS[i];
            if (cp >= DENSE_FIRST && cp <= DENSE_LAST)
                table[cp - DENSE_FIRST] = static_cast<CharId>(i + 1);
        }
        return table;
    }();
    return ids;
}

}  // namespace

CharId char_id(char32_t code_point)
{
    if (code_point < 0x2E80)
        return 0;
    if (code_point >= DENSE_FIRST && code_point <= DENSE_LAST)
        return dense_ids()[code_point - DENSE_FIRST];
    const std::uint32_t* first = pinyin_data::CHARS;
    const std::uint32_t* last = first + pinyin_data::CHAR_COUNT;
    const std::uint32_t* found = std::lower_bound(first, last, static_cast<std::uint32_t>(code_point));
    return found != last && *found == code_point ? static_cast<CharId>(found - first + 1) : 0;
}

}  // namespace nimbrel::pinyin
