#pragma once

#include <string>
#include <string_view>

// How a search compares letters: Unicode lower case, as the store's records are searched.
namespace nimbrel {

// Unicode lower-casing of UTF-8 text (the mapping QString::toLower applies), with a fast path
// for ASCII and for scripts without case, such as Chinese. The result is valid UTF-8 (so it
// never holds the byte 0xFF), whatever the input.
std::string lower_utf8(std::string_view text);
// Whether lower_utf8(text) only lower-cases the ASCII letters A-Z of `text` (true for text in
// English and Chinese, false when it holds letters such as "É" or invalid UTF-8), so that a
// search may fold A-Z as it reads the text instead of reading a lower-cased copy.
bool lower_case_is_ascii(std::string_view text);

// A-Z as a-z, every other byte as it is: the fold a search makes as it reads a text for which
// lower_case_is_ascii() holds.
inline unsigned char fold_ascii(unsigned char c)
{
    return c - unsigned('A') < 26u ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace nimbrel
