/*
 * Serializes OrderedJson values as indented JSON text appended to a std::string. json_text
 * reserves an estimated size, then append_json switches on the value's type. Containers recurse
 * through append_container, which puts each member on its own line with append_json_line_break.
 * Strings go through append_json_string, which checks UTF-8 once and then either copies runs
 * between escapes or replaces bad bytes with U+FFFD. Doubles are laid out the way Python's repr
 * does, and raw numbers (binary values tagged RAW_NUMBER_SUBTYPE) are written as their stored
 * digits.
 */
#include "library/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "library/json_string_paths.h"

#ifdef NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define NIMBREL_JSON_SSE2 1
#endif

namespace nimbrel {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

bool has_zero_byte(std::uint64_t x)
{
    // A zero byte becomes 0xFF after the subtraction, with its high bit set, and ~x keeps a high
    // bit only where the byte was below 0x80. A borrow can wrongly flag a byte only above a real
    // zero byte, so the answer is exact: byte 0x00 gives 0xFF & 0xFF & 0x80.
    return ((x - ONES) & ~x & HIGH_BITS) != 0;
}

// Whether any of the eight bytes is a control character, '"' or '\\' (bytes from 0x80 up are not).
bool has_escaped_byte(std::uint64_t word)
{
    // Subtracting 0x20 sets the high bit of each byte below 0x20; ~word clears it again for bytes
    // 0x80 to 0x9F. XOR with a repeated '"' or '\\' turns those bytes into zero bytes for
    // has_zero_byte.
    const std::uint64_t below_space = (word - ONES * 0x20) & ~word & HIGH_BITS;
    return below_space != 0 || has_zero_byte(word ^ (ONES * '"')) || has_zero_byte(word ^ (ONES * '\\'));
}

// ASCII bytes that cannot stand in a JSON string as themselves.
constexpr std::array<bool, 128> ESCAPED = [] {
    // Only 128 entries, so every caller must test c < 0x80 before indexing.
    std::array<bool, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

#ifdef NIMBREL_HAVE_SIMDJSON
// Whether the text is ASCII and short enough that a check of its own costs more than this one.
bool is_short_ascii(std::string_view text)
{
    // Texts of at most 48 bytes are ORed together eight bytes at a time, then byte by byte. Any
    // set high bit means a non-ASCII byte, so the full UTF-8 check is still needed.
    constexpr std::size_t SHORT = 48;
    if (text.size() > SHORT)
        return false;
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        bits |= word;
    }
    for (; at < text.size(); ++at)
        bits |= static_cast<unsigned char>(text[at]);
    return (bits & HIGH_BITS) == 0;
}
#endif

void append_escape(std::string& out, unsigned char c)
{
    switch (c) {
    case '"': out.append("\\\"", 2); break;
    case '\\': out.append("\\\\", 2); break;
    case '\b': out.append("\\b", 2); break;
    case '\f': out.append("\\f", 2); break;
    case '\n': out.append("\\n", 2); break;
    case '\r': out.append("\\r", 2); break;
    case '\t': out.append("\\t", 2); break;
    default: {
        const char text[] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0xF]};
        out.append(text, sizeof text);
    }
    }
}

// Line break followed by enough spaces for any usual depth, so that one append makes a line's start.
constexpr std::size_t INDENT_SPACES = 64;
const std::string& line_start()
{
    // Built once on first use. append_json_line_break copies a prefix of it: the break plus up to
    // 64 spaces.
    static const std::string text = std::string(JSON_LINE_BREAK) + std::string(INDENT_SPACES, ' ');
    return text;
}

// A rough upper estimate of the text's length, so that the output is allocated once.
std::size_t estimated_size(const OrderedJson& value, std::size_t depth)
{
    // One line's cost: the break, two spaces per level at the next depth, and one for the comma.
    const std::size_t line = JSON_LINE_BREAK.size() + 2 * (depth + 1) + 1;
    switch (value.type()) {
    case OrderedJson::value_t::object: {
        std::size_t size = 4 + line;
        for (const auto& [key, member] : value.get_ref<const OrderedJson::object_t&>())
            size += line + key.size() + key.size() / 8 + 4 + estimated_size(member, depth + 1);
        return size;
    }
    case OrderedJson::value_t::array: {
        std::size_t size = 4 + line;
        for (const auto& element : value.get_ref<const OrderedJson::array_t&>())
            size += line + estimated_size(element, depth + 1);
        return size;
    }
    case OrderedJson::value_t::string: {
        const std::size_t length = value.get_ref<const std::string&>().size();
        // An eighth extra for escapes plus two quotes. Text with more escapes than that outgrows
        // the reservation, and the string then reallocates as usual.
        return length + length / 8 + 2;
    }
    case OrderedJson::value_t::binary:
        return value.get_binary().size() + 4;
    default:
        // Numbers, booleans and null: room for about the widest integer or double this file
        // writes.
        return 24;
    }
}

template <typename Integer>
void append_integer(std::string& out, Integer value)
{
    if (static_cast<std::uint64_t>(value) < 10) {  // also rules out negative values
        out += static_cast<char>('0' + value);
        return;
    }
    // 24 bytes hold the 20 digits of the largest uint64 or a sign and 19 digits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Empty containers stay on one line. Otherwise each member follows a comma (except the first) and
// a line break at depth + 1, and the closing bracket gets its own line at depth. {"a":1} at depth
// 0 becomes "{", break and two spaces, "\"a\": 1", break, "}".
void append_container(std::string& out, const OrderedJson& value, int depth)
{
    const bool object = value.is_object();
    if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    out += object ? '{' : '[';
    bool first = true;
    if (object) {
        for (const auto& [key, member] : value.get_ref<const OrderedJson::object_t&>()) {
            if (!first)
                out += ',';
            first = false;
            append_json_line_break(out, depth + 1);
            append_json_string(out, key);
            out += ": ";
            append_json(out, member, depth + 1);
        }
    } else {
        for (const auto& element : value.get_ref<const OrderedJson::array_t&>()) {
            if (!first)
                out += ',';
            first = false;
            append_json_line_break(out, depth + 1);
            append_json(out, element, depth + 1);
        }
    }
    append_json_line_break(out, depth);
    out += object ? '}' : ']';
}

}  // namespace

OrderedJson make_raw_number(std::string_view text)
{
    // The digits are not checked here; append_json writes them out unchanged.
    return OrderedJson::binary(std::vector<std::uint8_t>(text.begin(), text.end()),
                               RAW_NUMBER_SUBTYPE);
}

bool is_raw_number(const OrderedJson& value)
{
    // A binary value without a subtype, or with another subtype, is not a raw number.
    return value.is_binary() && value.get_binary().has_subtype()
           && value.get_binary().subtype() == RAW_NUMBER_SUBTYPE;
}

std::string raw_number_text(const OrderedJson& value)
{
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

void append_json_line_break(std::string& out, int depth)
{
    // Two spaces per level, so up to depth 32 one append of the cached prefix is enough. Deeper
    // levels append the break and then the spaces separately.
    const auto spaces = static_cast<std::size_t>(depth) * 2;
    if (spaces <= INDENT_SPACES) {
        out.append(line_start(), 0, JSON_LINE_BREAK.size() + spaces);
        return;
    }
    out += JSON_LINE_BREAK;
    out.append(spaces, ' ');
}

namespace {

// Moves `p` to the first byte before `end` that must be escaped (a control character, '"' or
// '\\'), or to `end`; bytes from 0x80 up are never escaped. Eight bytes a step, in plain code.
const unsigned char* next_escaped_portable(const unsigned char* p, const unsigned char* const end)
{
    // The word loop stops at the first word that holds an escaped byte, and the byte loop then
    // finds its exact place. The byte loop also handles the last 0 to 7 bytes.
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (has_escaped_byte(word))
            break;
        p += 8;
    }
    // The test on 0x80 comes first, because ESCAPED has only 128 entries.
    while (p < end && (*p >= 0x80 || !ESCAPED[*p]))
        ++p;
    return p;
}

#ifdef NIMBREL_JSON_SSE2
// The same with SSE2, sixteen bytes a step.
const unsigned char* next_escaped_sse2(const unsigned char* p, const unsigned char* const end)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned "at most 0x1F": the maximum with 0x1F is 0x1F itself.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
        const __m128i special = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        // One bit per byte, lowest address in bit 0, so ctz gives the offset of the first escaped
        // byte. Fewer than 16 bytes left go to the portable scan.
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    return next_escaped_portable(p, end);
}
#endif

// Appends the escaped text of valid UTF-8, where only escapes are left to find.
template <const unsigned char* (*next_escaped)(const unsigned char*, const unsigned char*)>
void append_escaped_valid(std::string& out, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p;  // start of bytes that go out unchanged, appended in one piece
    // At each escape, the unchanged run before it is appended, then the escape, and the run
    // restarts after it. Text without escapes is appended in a single call.
    while ((p = next_escaped(p, end)) < end) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        append_escape(out, *p);
        run = ++p;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
}

// Appends text that is not valid UTF-8, each byte that starts no valid sequence as U+FFFD.
void append_escaped_repaired(std::string& out, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p;
    // Appends the pending run up to, but not including, upto.
    auto flush = [&](const unsigned char* upto) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upto - run));
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (ESCAPED[c]) {
                flush(p);
                append_escape(out, c);
                run = ++p;
            } else {
                ++p;
            }
            continue;
        }
        // A nonzero length is taken as one whole sequence and kept as it stands. Zero means no
        // valid sequence starts at p, so only that byte becomes U+FFFD and the scan goes on at the
        // next byte.
        if (const std::size_t length = utf8_sequence_length(p, end)) {
            p += length;
            continue;
        }
        flush(p);
        out += REPLACEMENT_CHARACTER;
        run = ++p;
    }
    flush(p);
}

}  // namespace

void append_json_string_portable(std::string& out, std::string_view text)
{
    out += '"';
    // One check picks the route for the whole string, and the escapes come out the same on either
    // route.
    if (is_valid_utf8(text))
        append_escaped_valid<next_escaped_portable>(out, text);
    else
        append_escaped_repaired(out, text);
    out += '"';
}

void append_json_string(std::string& out, std::string_view text)
{
#ifdef NIMBREL_HAVE_SIMDJSON
    // simdjson checks UTF-8 with the widest vectors the processor has, chosen as it runs; a
    // short ASCII string (a key, an id, a date) is settled before the call.
    const bool valid = is_short_ascii(text) || simdjson::validate_utf8(text.data(), text.size());
#else
    const bool valid = is_valid_utf8(text);
#endif
    // Both routes write only the text between the quotes; the quotes are added here.
    out += '"';
    if (!valid)
        append_escaped_repaired(out, text);
#ifdef NIMBREL_JSON_SSE2
    else
        append_escaped_valid<next_escaped_sse2>(out, text);
#else
    else
        append_escaped_valid<next_escaped_portable>(out, text);
#endif
    out += '"';
}

void append_json_double(std::string& out, double value)
{
    // NaN and the infinities have no JSON form, so they are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        // Zero keeps its sign and ".0" so that it reads back as a double.
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Shortest round-trip digits and the decimal exponent, laid out as Python's repr does.
    char buffer[32];
    // Scientific format without a precision gives the shortest digits that round-trip: 1234.5
    // becomes "1.2345e+03", so the mantissa is "1.2345" and the exponent 3.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    const char* exponent_text = text.data() + e + 1;
    if (*exponent_text == '+')
        ++exponent_text;
    std::from_chars(exponent_text, result.ptr, exponent);
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    // Outside the range [-4, 16), exponent form is used, padded to two digits: 1e16 gives "1e+16"
    // and 1e-5 gives "1e-05".
    if (exponent < -4 || exponent >= 16) {
        out += mantissa;
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        append_integer(out, magnitude);
        return;
    }
    char digit_buffer[32];
    std::size_t digit_count = 0;
    // The point at mantissa[1] is dropped: "1.2345" becomes the digits "12345".
    digit_buffer[digit_count++] = mantissa.front();
    for (std::size_t i = 2; i < mantissa.size(); ++i)
        digit_buffer[digit_count++] = mantissa[i];
    const std::string_view digits(digit_buffer, digit_count);
    // 0.00123 has mantissa "1.23" and exponent -3, giving "0.", two zeros and "123", so "0.00123".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    // The point goes after exponent + 1 digits. For 1234.5 that is 4, giving "1234" + "." + "5".
    // For 1000.0 the digits are "1", so three zeros and ".0" are added.
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
    }
}

void append_json(std::string& out, const OrderedJson& value, int depth)
{
    // Only containers use depth; every scalar is written in place on the current line.
    switch (value.type()) {
    case OrderedJson::value_t::object:
    case OrderedJson::value_t::array:
        append_container(out, value, depth);
        break;
    case OrderedJson::value_t::string:
        append_json_string(out, value.get_ref<const std::string&>());
        break;
    case OrderedJson::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case OrderedJson::value_t::number_integer:
        append_integer(out, value.get<std::int64_t>());
        break;
    case OrderedJson::value_t::number_unsigned:
        append_integer(out, value.get<std::uint64_t>());
        break;
    case OrderedJson::value_t::number_float:
        append_json_double(out, value.get<double>());
        break;
    case OrderedJson::value_t::binary:
        if (is_raw_number(value)) {
            const auto& bytes = value.get_binary();
            out.append(bytes.begin(), bytes.end());
        } else {
            out += "null";  // only Nimbrel's raw numbers are binary values; JSON has no other
        }
        break;
    case OrderedJson::value_t::null:
    // A discarded value, which the library produces only during filtered parsing, is written as
    // null like a real null.
    case OrderedJson::value_t::discarded:
        out += "null";
        break;
    }
}

std::string json_text(const OrderedJson& value)
{
    std::string out;
    // Reserving the estimate first lets the whole text usually be built without reallocating.
    out.reserve(estimated_size(value, 0));
    append_json(out, value);
    return out;
}

}  // namespace nimbrel
