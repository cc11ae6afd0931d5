#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/byte_scan.h"
#include "json/json.h"
#include "search/pinyin_memo.h"
#include "search/record_cursor.h"

namespace nimbrel {

// Finds prompts whose name or content a search in Latin letters spells in pinyin: every Chinese
// character takes a non-empty prefix of one of its readings, so "fy", "fany" and "fanyi" all
// find "翻译", and a character with several readings ("行": xing, hang) answers to each. Latin
// letters and digits in the text, and Chinese characters in the search, stand for themselves
// ("aify" finds "AI翻译", "翻yi" finds "翻译"), but at least one character must be spelled in
// pinyin; spaces in the search are ignored, and any other character of the text (punctuation,
// spaces) ends a match.
//
// The index keeps, for each record, the runs of its text's letters, digits and Chinese characters
// that hold a Chinese character (no match lies elsewhere), with one key byte per character: an
// ASCII letter or digit as itself, a Chinese character as the first letter its readings share
// (MULTI when they differ). Each run comes after a header of bytes 0x80 and up, which no key
// uses: the run's field (name or content) and byte offset there, seven bits a byte; the record
// ends in BARRIER. Beside the keys: where each record's keys begin, and its letter pairs. So
// the index holds about one byte per character of those runs, two or three per run and a
// hundred per record, and nothing that points into the records.
//
// A search jumps with a vector scan between the keys that can start a match. Where the keys
// themselves spell a search of letters, that is a match; elsewhere the search goes back to the
// run's header and reads the characters from the record's text (RecordCursor), fetched from
// memory a few records ahead, and keeps those read at each record's first such place for the
// next search (PinyinMemo, a few bytes a record). Built on first use and kept in step with the
// store like SearchIndex: a record's headers are made afresh whenever it changes.
class PinyinIndex {
public:
    void reset();
    void inserted(const std::vector<OrderedJson>& records, std::size_t at);
    void changed(const std::vector<OrderedJson>& records, std::size_t at);
    void erased(std::size_t at);

    // For each record not marked in `skip`, whether its name or content matches `lower_needle`
    // by pinyin. All zero when the needle is no pinyin search. `skip` marks the records that
    // contain `lower_needle` (in their name, content or a tag): when it covers every record,
    // the others are taken not to contain it.
    std::vector<char> matches(const std::vector<OrderedJson>& records, std::string_view lower_needle,
                              const std::vector<char>& skip);

private:
    // A character of the search or of the text.
    struct Unit {
        char letter = 0;            // an ASCII letter or digit
        std::uint16_t char_id = 0;  // or a Chinese character
    };
    static bool parse(std::string_view lower_needle, std::vector<Unit>& units);
    // For each letter a, the letters that a character which can start with a is followed by
    // somewhere in the record: a cheap test that most records fail for most searches.
    using Pairs = std::array<std::uint32_t, 26>;
    static constexpr std::uint32_t ALL_LETTERS = (1u << 26) - 1;
    // The letters the second character of a match can start with, or ALL_LETTERS when the
    // pairs cannot tell.
    static std::uint32_t second_letters(const std::vector<Unit>& query);

    // Reads the character at `at` of a record's text as the index does: an ASCII letter (lower-
    // cased) or digit, or a Chinese character with pinyin; false for any other, which ends a run.
    static bool read_char(std::string_view text, std::size_t at, Unit& unit, std::size_t& length);

    void _ensure(const std::vector<OrderedJson>& records);
    void _record_keys(const OrderedJson& record);
    void _splice(std::size_t at, std::size_t old_size);
    // Reads into _window up to `count` characters of the record's text from the one of key
    // `key` (the record's keys begin at `first`), within its run; false when there are none.
    bool _read(RecordCursor& cursor, std::size_t first, std::size_t key, std::size_t count);
    // Where a match may start: the keys of its first characters are each one of `keys` (a
    // vector test, maybe wider), and the second is one of `next` (an exact test).
    struct Starts {
        const std::vector<Unit>* query = nullptr;
        std::size_t count = 0;  // the characters read for a try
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
    // The first key from `at` on, before the record's `end`, where a match may start as far as
    // the keys tell, or NONE.
    std::size_t _next_start(std::size_t at, std::size_t end, const Starts& starts) const;
    // Whether record `record` has a match starting at a key from `at` on (one where a match
    // may start, or NONE), read with `cursor`; `remember`: what is read at `at` goes to _memo.
    bool _scan(std::size_t record, RecordCursor& cursor, std::size_t at, bool remember, const Starts& starts);
    // Whether the `size` characters `text` at key `at` begin a match.
    bool _fits(const Unit* text, std::size_t size, std::size_t at, const Starts& starts) const;
    // Whether a match begins at key `at` of record `record` as _memo tells: 1 or 0, else -1.
    int _recall(std::size_t record, std::size_t at, const Starts& starts) const;
    // Whether the `size` characters of a run from `text` begin with a match of the search from
    // unit `q`; a match must spell at least one Chinese character in pinyin (`spelled`: one did
    // so far), or it is no pinyin match.
    static bool match_at(const Unit* text, std::size_t size, const std::vector<Unit>& query,
                         std::size_t q, bool spelled);

    bool _built = false;
    std::string _keys;
    std::vector<std::size_t> _starts;
    std::vector<Pairs> _pairs;
    // One record's keys, and one run's character ids, while they are made.
    std::string _scratch_keys;
    std::vector<std::uint16_t> _scratch_ids;
    Pairs _scratch_pairs{};
    // The characters of the text a search tries a match at.
    std::vector<Unit> _window;
    PinyinMemo _memo;
};

}  // namespace nimbrel
