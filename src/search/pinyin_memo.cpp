/*
 * Keeps, for each record, the character ids one search read at one key, and hands them to a later
 * search only when they cover what it asks for.
 */
#include "search/pinyin_memo.h"

#include <algorithm>

namespace nimbrel {

void PinyinMemo::remember(std::size_t record, std::size_t key, const std::uint16_t* ids, std::size_t count,
                          bool run_ends)
{
    Memo& memo = _memos[record];
    memo = Memo();
    if (key >= NO_KEY)
        return;
    memo.key = static_cast<std::uint32_t>(key);
    memo.size = static_cast<std::uint8_t>(std::min(count, CHARS));
    // Only CHARS ids fit; when more were read the run goes on past the kept ones, so run_ends
    // holds only if all were kept.
    memo.run_ends = run_ends && count <= CHARS;
    std::copy(ids, ids + memo.size, memo.ids);
}

int PinyinMemo::recall(std::size_t record, std::size_t key, std::size_t wanted, const std::uint16_t*& ids) const
{
    const Memo& memo = _memos[record];
    // Fewer than wanted will do only when the run ends after them, as there is nothing more to
    // read.
    if (memo.key != key || (memo.size < wanted && !memo.run_ends))
        return -1;
    ids = memo.ids;
    return static_cast<int>(std::min<std::size_t>(memo.size, wanted));
}

}  // namespace nimbrel
