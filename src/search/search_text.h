#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/case_folding.h"

namespace nimbrel {

// How often each pair of adjacent bytes occurs in a text, counted over a sample of it.
class PairCounts {
public:
    void count(std::string_view text);
    // Clears the counts for texts of `total` bytes in all, given to add() one after another.
    void start(std::size_t total);
    // Adds a sample of `text` to the counts; with `fold`, A-Z count as a-z.
    void add(std::string_view text, bool fold);
    bool empty() const { return _counts.empty(); }
    std::uint32_t operator()(unsigned char a, unsigned char b) const { return _counts[a << 8 | b]; }

private:
    std::vector<std::uint32_t> _counts;
    std::size_t _stride = 0;
    std::size_t _phase = 0;  // where the next text added begins within a stride
};

// A search text prepared once for many haystacks: the scan jumps between occurrences of the
// needle's pair of adjacent bytes that is least frequent (in `counts`, or in ordinary mixed
// Chinese and English text when there are none), and compares there.
struct Needle {
    std::string_view text;
    std::size_t anchor = 0;  // the pair's first byte (or the only byte)
};
Needle prepare_needle(std::string_view text, const PairCounts* counts = nullptr);

// Whether the needle occurs in `haystack` (byte-wise, which for valid UTF-8 is the same as
// code point by code point). The needle's text must outlive the Needle.
bool contains_text(std::string_view haystack, const Needle& needle);
// The position of the needle's first occurrence at or after `from`, or npos.
std::size_t find_text(std::string_view haystack, const Needle& needle, std::size_t from);
// Whether the needle (lower-cased) occurs in `haystack` with its A-Z read as a-z: for a text
// where lower_case_is_ascii() holds, the same answer as contains_text(lower_utf8(haystack)).
bool contains_folded(std::string_view haystack, const Needle& needle);
// contains_folded() for each of `count` texts not marked yet, marking those that hold the needle.
void mark_folded(const std::string_view* texts, std::size_t count, char* marks, const Needle& needle);

}  // namespace nimbrel
