#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/byte_scan.h"
#include "library/json_writer.h"

namespace nimbrel {

// Finds prompts whose name or content a search in Latin letters spells in pinyin: every Chinese
// character takes a non-empty prefix of one of its readings, so "fy", "fany" and "fanyi" all
// find "翻译", and a character with several readings ("行": xing, hang) answers to each. Latin
// letters and digits in the text, and Chinese characters in the search, stand for themselves
// ("aify" finds "AI翻译", "翻yi" finds "翻译"), but at least one character must be spelled in
// pinyin; spaces in the search are ignored, and any other character of the text (punctuation,
// spaces) ends a match.
//
// The index keeps the runs of the text's letters, digits and Chinese characters that hold a
// Chinese character (no match lies elsewhere), each followed by BARRIER, with one key byte per
// character: an ASCII letter or digit as itself, a Chinese character as the first letter its
// readings share (MULTI when they differ); beside it the character's pinyin id. A search jumps with memchr between the
// characters that can start a match and tries the readings only there. Built on first use and
// kept in step with the store like SearchIndex.
class PinyinIndex {
public:
    void reset();
    void inserted(const std::vector<OrderedJson>& records, std::size_t at);
    void changed(const std::vector<OrderedJson>& records, std::size_t at);
    void erased(std::size_t at);

    // Whether `lower_needle` (lower-cased) is a search that pinyin can answer: Latin letters,
    // digits, spaces and Chinese characters with at least one Latin letter.
    static bool is_pinyin_search(std::string_view lower_needle);

    // For each record not marked in `skip`, whether its name or content matches `lower_needle`
    // by pinyin. All zero when the needle is no pinyin search.
    std::vector<char> matches(const std::vector<OrderedJson>& records, std::string_view lower_needle,
                              const std::vector<char>& skip);

private:
    struct Unit {
        char letter = 0;         // an ASCII letter or digit of the search
        std::uint16_t char_id = 0;  // or a Chinese character of it
    };
    static bool parse(std::string_view lower_needle, std::vector<Unit>& units);
    // For each letter a, the letters that a character which can start with a is followed by
    // somewhere in the record: a cheap test that most records fail for most searches.
    using Pairs = std::array<std::uint32_t, 26>;
    static constexpr std::uint32_t ALL_LETTERS = (1u << 26) - 1;
    // The letters the second character of a match can start with, or ALL_LETTERS when the
    // pairs cannot tell.
    static std::uint32_t second_letters(const std::vector<Unit>& query);

    void _ensure(const std::vector<OrderedJson>& records);
    void _record_keys(const OrderedJson& record);
    void _splice(std::size_t at, std::size_t old_size);
    // Where a match may start: the keys of its first characters are each one of `keys` (a
    // vector test, maybe wider), and the second is one of `next` (an exact test).
    struct Starts {
        const std::vector<Unit>* query = nullptr;
        ByteChoice keys[4];
        int key_count = 0;
        std::array<bool, 256> next{};
        // The first letters the first two characters may start with, when they have several
        // (MULTI), or ALL_LETTERS.
        std::uint32_t first_letters = ALL_LETTERS;
        std::uint32_t second_letters = ALL_LETTERS;
    };
    // The keys the first characters of a match can have, as far as the search tells them.
    static void start_keys(const std::vector<Unit>& query, Starts& starts);
    bool _scan(std::size_t from, std::size_t end, const Starts& starts) const;
    // Whether the text from `at` matches the search from unit `q`; a match must spell at least
    // one Chinese character in pinyin (`spelled`: one did so far), or it is no pinyin match.
    bool _match_at(std::size_t at, std::size_t end, const std::vector<Unit>& query, std::size_t q,
                   bool spelled) const;

    bool _built = false;
    std::string _keys;
    std::vector<std::uint16_t> _ids;
    std::vector<std::size_t> _starts;
    std::vector<Pairs> _pairs;
    // One record's keys and ids while they are made.
    std::string _scratch_keys;
    std::vector<std::uint16_t> _scratch_ids;
    Pairs _scratch_pairs{};
};

}  // namespace nimbrel
