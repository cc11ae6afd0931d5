#pragma once

#include <string_view>

#include "library/json_writer.h"

namespace nimbrel {

// Nesting deeper than this is refused, so that no later walk over the value can run out of stack.
inline constexpr int JSON_MAX_DEPTH = 1000;

// Parses strict JSON text (RFC 8259, UTF-8; a byte-order mark is refused). Object members keep
// their order; a repeated key keeps its first place and its last value. Integers that do not fit
// 64 bits keep their digits as raw numbers (see make_raw_number). Throws nimbrel::Error.
OrderedJson parse_json(std::string_view text);

}  // namespace nimbrel
