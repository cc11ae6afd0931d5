#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbrel {

// For each record, the characters (as pinyin ids, 0 for a letter or digit) that a pinyin search
// last read from its text at the first place a match could start, so that the next search that
// asks for the same place does not read the text again: one typed a letter at a time asks for
// the same places again and again. Kept in step with the record list like the index; a record
// forgets when it changes.
class PinyinMemo {
public:
    static constexpr std::size_t CHARS = 8;

    void reset(std::size_t records) { _memos.assign(records, Memo()); }
    void inserted(std::size_t at) { _memos.insert(_memos.begin() + static_cast<std::ptrdiff_t>(at), Memo()); }
    void changed(std::size_t at) { _memos[at] = Memo(); }
    void erased(std::size_t at) { _memos.erase(_memos.begin() + static_cast<std::ptrdiff_t>(at)); }

    // Keeps the first of `count` characters read at key `key` (counted from the record's first
    // key); `run_ends`: the run ends after them.
    void remember(std::size_t record, std::size_t key, const std::uint16_t* ids, std::size_t count, bool run_ends);
    // The characters kept for record `record` at key `key`, when there are `wanted` of them or
    // the run ends after them: their number, with `ids` pointing at them; else none (-1).
    int recall(std::size_t record, std::size_t key, std::size_t wanted, const std::uint16_t*& ids) const;

private:
    static constexpr std::uint32_t NO_KEY = UINT32_MAX;
    struct Memo {
        std::uint32_t key = NO_KEY;
        std::uint8_t size = 0;
        bool run_ends = false;
        std::uint16_t ids[CHARS] = {};
    };
    std::vector<Memo> _memos;
};

}  // namespace nimbrel
