#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Nimbrel's own JSON text form for data.json: two spaces of indentation, every member and
// element on its own line, ": " after keys, empty containers as [] and {}, non-ASCII written as
// itself, floats in their shortest round-trip form with a decimal point or exponent
// (Python-style: 1.0, 1e-05, 1e+16), no line break after the last bracket. Line breaks are
// CR LF on Windows, as a text-mode writer would make them.
namespace nimbrel {

using OrderedJson = nlohmann::ordered_json;

#ifdef _WIN32
inline constexpr std::string_view JSON_LINE_BREAK = "\r\n";
#else
inline constexpr std::string_view JSON_LINE_BREAK = "\n";
#endif

// An integer too large for 64 bits is kept as its decimal text, in a binary value with this
// subtype, so that reading and writing a file never changes its digits.
inline constexpr std::uint64_t RAW_NUMBER_SUBTYPE = 0x4e;

OrderedJson make_raw_number(std::string_view text);
bool is_raw_number(const OrderedJson& value);
std::string raw_number_text(const OrderedJson& value);

// Appends `value`; its nested lines are indented as if it stood at `depth`.
void append_json(std::string& out, const OrderedJson& value, int depth = 0);
// Appends a quoted, escaped string. Invalid UTF-8 becomes U+FFFD so that the file stays readable.
void append_json_string(std::string& out, std::string_view text);
// Appends the shortest decimal form that reads back as `value` (null for NaN and infinities,
// which JSON cannot hold).
void append_json_double(std::string& out, double value);
// Appends a line break and the indentation of `depth`.
void append_json_line_break(std::string& out, int depth);

std::string json_text(const OrderedJson& value);

}  // namespace nimbrel
