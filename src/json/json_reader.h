#pragma once

#include <cstddef>
#include <string_view>

#include "library/json_writer.h"

namespace nimbrel {

// Nesting deeper than this is refused, so that no later walk over the value can run out of stack.
inline constexpr int JSON_MAX_DEPTH = 1000;

// Parses strict JSON text (RFC 8259, UTF-8; a byte-order mark is refused). Object members keep
// their order; a repeated key keeps its first place and its last value. Integers that do not fit
// 64 bits keep their digits as raw numbers (see make_raw_number). Throws nimbrel::Error.
OrderedJson parse_json(std::string_view text);

// Readable bytes that parse_json_padded may look at past the text's end (it never changes them).
inline constexpr std::size_t JSON_READ_PADDING = 64;

// The same as parse_json, for text followed in memory by at least JSON_READ_PADDING readable
// bytes: the fast reader then works on the text where it lies instead of on a padded copy.
OrderedJson parse_json_padded(std::string_view text);

}  // namespace nimbrel
