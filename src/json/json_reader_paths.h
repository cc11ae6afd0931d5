#pragma once

#include <string_view>

#include "json/json.h"

// The two ways parse_json reads text; both take exactly the same language and give the same
// value. parse_json uses the fast one where it was built and falls back on the portable one.
namespace nimbrel::json_reader {

// nlohmann's own parser, driven by events; builds everywhere.
OrderedJson parse_portable(std::string_view text);

#ifdef NIMBREL_HAVE_SIMDJSON
// simdjson's DOM parser. Text that it refuses is read again by parse_portable, so that the
// message names the fault and its place exactly as on the portable path. `padded`: the text is
// followed by JSON_READ_PADDING readable bytes (otherwise simdjson may copy it first).
OrderedJson parse_fast(std::string_view text, bool padded);
#endif

// Gives back the spare room of an array's or object's storage, once it is complete.
void shrink_container(OrderedJson& container);

// The BOM check and the message both paths share.
void refuse_byte_order_mark(std::string_view text);

}  // namespace nimbrel::json_reader
