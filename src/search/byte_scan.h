#pragma once

#include <cstddef>
#include <string_view>

namespace nimbrel {

// A choice of up to four byte values; none means any byte.
struct ByteChoice {
    unsigned char bytes[4] = {};
    int count = 0;
    bool add(unsigned char byte);  // false when four are taken already
    bool has(unsigned char byte) const;
};

// The first position p in [from, last] where p[j] is one of `choices[j]` for each j < count
// (1 to 4), or nullptr. p[count - 1] must be readable for every such p. Scans 32 or 16 bytes a
// step with the processor's vector instructions where it has them, with the same answers as a
// plain loop.
const char* find_run(const char* from, const char* last, const ByteChoice* choices, int count);
// The same without vector instructions (the reference the fast paths are tested against).
const char* find_run_plain(const char* from, const char* last, const ByteChoice* choices, int count);

inline const char* find_pair(const char* from, const char* last, const ByteChoice& first,
                             const ByteChoice& second)
{
    const ByteChoice choices[2] = {first, second};
    return find_run(from, last, choices, 2);
}

// A needle of two bytes or more, found through one of its pairs of neighbouring bytes.
struct PairSearch {
    ByteChoice first;
    ByteChoice second;
    std::size_t anchor = 0;  // where the pair lies in the needle
    std::size_t length = 2;  // the needle's length
    // Whether the needle starts at `start` (its pair does, at start + anchor).
    bool (*confirm)(const char* start, const void* context) = nullptr;
    const void* context = nullptr;
};

// Sets marks[i] for each of the `count` texts not marked yet that holds the needle: where the
// pair occurs and confirm() agrees. One call for many texts, so the vector set-up is made once.
void mark_texts_with_pair(const std::string_view* texts, std::size_t count, char* marks, const PairSearch& search);

}  // namespace nimbrel
