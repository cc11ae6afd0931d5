#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// Unicode lower-casing of UTF-8 text (the mapping QString::toLower applies), with a fast path
// for ASCII and for scripts without case, such as Chinese. The result is valid UTF-8 (so it
// never holds the byte 0xFF), whatever the input.
std::string lower_utf8(std::string_view text);

// A search text prepared once for many haystacks: the scan jumps (with memchr) between
// occurrences of the needle's byte that is least likely in ordinary text, and compares there.
struct Needle {
    std::string_view text;
    std::size_t anchor = 0;
};
Needle prepare_needle(std::string_view text);

// Whether the needle occurs in `haystack` (byte-wise, which for valid UTF-8 is the same as
// code point by code point). The needle's text must outlive the Needle.
bool contains_text(std::string_view haystack, const Needle& needle);
// The position of the needle's first occurrence at or after `from`, or npos.
std::size_t find_text(std::string_view haystack, const Needle& needle, std::size_t from);

}  // namespace nimbrel
