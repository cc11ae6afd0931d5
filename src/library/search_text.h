#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// Unicode lower-casing of UTF-8 text (the mapping QString::toLower applies), with a fast path
// for ASCII and for scripts without case, such as Chinese.
std::string lower_utf8(std::string_view text);

// Whether `needle` occurs in `haystack` (byte-wise, which for valid UTF-8 is the same as
// code point by code point).
bool contains_text(std::string_view haystack, std::string_view needle);

}  // namespace nimbrel
