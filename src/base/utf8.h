#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
namespace nimbrel {

// Length of the valid sequence starting at `p` (before `end`), or 0 if it is not one.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end);

// Whether the whole text is valid UTF-8. Fast on ASCII runs and on Chinese text.
bool is_valid_utf8(std::string_view text);

// The code point of the valid sequence at `at`; `length` receives its size in bytes. A sequence
// cut off by the end of the text reads as U+FFFD, one byte long.
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length);

// The code point at `at` of any text: a byte that starts no valid sequence reads as U+FFFD,
// one byte long.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length);

// The length of the character at `at`, as code_point_at() reads it.
std::size_t char_length(std::string_view text, std::size_t at);

// The code points of UTF-8 text; each byte that starts no valid sequence becomes U+FFFD.
std::u32string utf8_decode(std::string_view text);

// Appends the UTF-8 form of a code point; surrogates and values beyond U+10FFFF become U+FFFD.
void utf8_append(std::string& out, char32_t c);

}  // namespace nimbrel
