#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The data file's format: JSON text read into ordered values and written back in Nimbrel's own
// text form, byte for byte. Nothing here knows what the values mean.
//
// What a reader gives: an OrderedJson whose objects keep their members in the order of the
// text. Integers from 0 up are unsigned and negative ones signed; an integer that does not fit
// 64 bits keeps its digits as a raw number; a number with a fraction or an exponent is a double.
//
// What the writer guarantees: its text is valid UTF-8 and reads back as the value it was given,
// and a value read from text in this form is written as exactly the same bytes. The form is
// Python's json.dumps(indent=2, ensure_ascii=False): two spaces of indentation, every member and
// element on its own line, ": " after keys, empty containers as [] and {}, non-ASCII written as
// itself, '"', '\\' and the control characters escaped (\b \f \n \r \t, the others as \u00xx),
// floats in their shortest round-trip form with a decimal point or exponent (1.0, 1e-05,
// 1e+16), no line break after the last bracket. Line breaks are CR LF on Windows, as a
// text-mode writer would make them.
namespace nimbrel {

using OrderedJson = nlohmann::ordered_json;

#ifdef _WIN32
inline constexpr std::string_view JSON_LINE_BREAK = "\r\n";
#else
inline constexpr std::string_view JSON_LINE_BREAK = "\n";
#endif

// Reading

// Nesting deeper than this is refused, so that no later walk over the value can run out of stack.
inline constexpr int JSON_MAX_DEPTH = 1000;

// Parses strict JSON text (RFC 8259, UTF-8; a byte-order mark is refused). A repeated key keeps
// its first place and its last value. Throws nimbrel::Error naming the fault and its place.
OrderedJson parse_json(std::string_view text);

// Readable bytes that parse_json_padded may look at past the text's end (it never changes them).
inline constexpr std::size_t JSON_READ_PADDING = 64;

// The same as parse_json, for text followed in memory by at least JSON_READ_PADDING readable
// bytes: the fast reader then works on the text where it lies instead of on a padded copy.
OrderedJson parse_json_padded(std::string_view text);

// Raw numbers: an integer too large for 64 bits is kept as its decimal text, in a binary value
// with this subtype, so that reading and writing a file never changes its digits.
inline constexpr std::uint64_t RAW_NUMBER_SUBTYPE = 0x4e;

OrderedJson make_raw_number(std::string_view text);
bool is_raw_number(const OrderedJson& value);
std::string raw_number_text(const OrderedJson& value);

// Writing

// Appends `value`; its nested lines are indented as if it stood at `depth`.
void append_json(std::string& out, const OrderedJson& value, int depth = 0);
// Appends a quoted, escaped string. Invalid UTF-8 becomes U+FFFD (each byte that starts no
// valid sequence) so that the file stays readable.
void append_json_string(std::string& out, std::string_view text);
// Appends the shortest decimal form that reads back as `value` (null for NaN and infinities,
// which JSON cannot hold).
void append_json_double(std::string& out, double value);
// Appends a line break and the indentation of `depth`.
void append_json_line_break(std::string& out, int depth);

std::string json_text(const OrderedJson& value);

}  // namespace nimbrel
