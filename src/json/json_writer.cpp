/*
 * Turns an OrderedJson value into indented JSON text. json_text reserves a rough size estimate and
 * calls append_json, which wraps the string in a JsonCursor and recurses through write_json.
 * Objects and arrays put each member on its own line, indented two spaces per depth, with the
 * closing bracket back at the parent's depth. Each writer first asks the cursor for room with
 * need, then stores raw bytes at cursor.at and moves it on. Doubles take the shortest text that
 * reads back to the same value, and binary values tagged as raw numbers are written out as the
 * text they hold.
 */
#include "json/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "json/json_cursor.h"

namespace nimbrel {

namespace {

// A comma, a line break and enough spaces for any usual depth: one fixed-size copy makes a
// line's start, with or without the comma before it.
constexpr std::size_t LINE_START_COPY = 32;
// LINE_START must hold LINE_START_COPY bytes after the optional comma, because the fast path
// always copies that many. Deeper lines take their spaces from memset, so this length sizes only
// the table and does not cap the depth.
constexpr std::size_t INDENT_SPACES = 64;
constexpr std::array<char, 1 + JSON_LINE_BREAK.size() + INDENT_SPACES> LINE_START = [] {
    std::array<char, 1 + JSON_LINE_BREAK.size() + INDENT_SPACES> text{};
    text[0] = ',';
    for (std::size_t i = 0; i < JSON_LINE_BREAK.size(); ++i)
        text[1 + i] = JSON_LINE_BREAK[i];
    for (std::size_t i = 1 + JSON_LINE_BREAK.size(); i < text.size(); ++i)
        text[i] = ' ';
    return text;
}();

// Writes an optional comma, a line break and the indentation of `depth`.
void write_line_start(JsonCursor& cursor, bool comma, int depth)
{
    // Example: if the line break is one byte, a comma at depth 3 gives size 1 + 1 + 6 = 8, which
    // takes the fixed 32-byte copy; only the first 8 bytes count, since at moves by size.
    const auto spaces = static_cast<std::size_t>(depth) * 2;
    // Without a comma the copy starts one byte later, at the line break.
    const std::size_t skip = comma ? 0 : 1;
    const std::size_t size = 1 - skip + JSON_LINE_BREAK.size() + spaces;
    if (size <= LINE_START_COPY) {
        cursor.need(LINE_START_COPY);
        std::memcpy(cursor.at, LINE_START.data() + skip, LINE_START_COPY);
    } else {
        // Past LINE_START_COPY, the comma and break come from the table and the spaces are set one
        // by one, so any depth fits.
        cursor.need(size);
        std::memcpy(cursor.at, LINE_START.data() + skip, size - spaces);
        std::memset(cursor.at + size - spaces, ' ', spaces);
    }
    cursor.at += size;
}

void write_text(JsonCursor& cursor, std::string_view text)
{
    cursor.need(text.size());
    std::memcpy(cursor.at, text.data(), text.size());
    cursor.at += text.size();
}

void write_char(JsonCursor& cursor, char c)
{
    cursor.need(1);
    *cursor.at++ = c;
}

// A rough upper estimate of the text's length, so that the output is allocated once.
std::size_t estimated_size(const OrderedJson& value, std::size_t depth)
{
    // Each member's line costs a break, the indentation of the level below and a comma. key.size()
    // / 8 and length / 8 leave room for escapes, and 24 covers any number, boolean or null.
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
        return length + length / 8 + 2;
    }
    case OrderedJson::value_t::binary:
        return value.get_binary().size() + 4;
    default:
        return 24;
    }
}

template <typename Integer>
void write_integer(JsonCursor& cursor, Integer value)
{
    // Twenty digits and a sign make the longest 64-bit integer, so 24 bytes always suffice for
    // to_chars.
    cursor.need(24);
    cursor.at = std::to_chars(cursor.at, cursor.at + 24, value).ptr;
}

// The longest text write_double makes: 17 digits, a sign, "0." and three zeros, or an exponent.
constexpr std::size_t DOUBLE_TEXT = 32;

// Writes the shortest decimal form that reads back as `value` at `at`, which has room for
// DOUBLE_TEXT bytes, and returns the end of it.
char* write_double(char* at, double value)
{
    auto put = [&](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    // JSON has no NaN or infinity, so they become null.
    if (!std::isfinite(value)) {
        put("null");
        return at;
    }
    // Zero is handled apart so that -0.0 keeps its sign and both zeros get the ".0" that marks a
    // float.
    if (value == 0) {
        put(std::signbit(value) ? "-0.0" : "0.0");
        return at;
    }
    // Shortest round-trip digits and the decimal exponent, laid out as Python's repr does.
    char buffer[32];
    // With a format but no precision, to_chars gives the shortest digits that round-trip. For
    // example, 123.45 becomes "1.2345e+02": mantissa "1.2345", exponent 2.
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
        put("-");
        mantissa.remove_prefix(1);
    }
    // Very small or large magnitudes keep the exponent with at least two digits: 1e16 gives
    // "1e+16", and 0.000015 gives "1.5e-05".
    if (exponent < -4 || exponent >= 16) {
        put(mantissa);
        put(exponent < 0 ? "e-" : "e+");
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            put("0");
        return std::to_chars(at, at + 4, magnitude).ptr;
    }
    char digit_buffer[32];
    std::size_t digit_count = 0;
    // The mantissa has the form d.ddd, so its digits are index 0 and everything from index 2 on,
    // skipping the point.
    digit_buffer[digit_count++] = mantissa.front();
    for (std::size_t i = 2; i < mantissa.size(); ++i)
        digit_buffer[digit_count++] = mantissa[i];
    const std::string_view digits(digit_buffer, digit_count);
    if (exponent < 0) {
        put("0.");
        // Exponents from -1 to -4 need 0 to 3 zeros after the point: 0.00012 has exponent -4 and
        // becomes "0." + "000" + "12".
        put(std::string_view("000", static_cast<std::size_t>(-exponent - 1)));
        put(digits);
        return at;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // When every digit lies before the point, the number is padded with zeros and given ".0":
    // 100.0 has digits "1" and whole 3, so it becomes "100.0". 123.45 instead splits into "123"
    // and "45".
    if (digits.size() <= whole) {
        put(digits);
        put(std::string_view("0000000000000000", whole - digits.size()));
        put(".0");
    } else {
        put(digits.substr(0, whole));
        put(".");
        put(digits.substr(whole));
    }
    return at;
}

void write_json(JsonCursor& cursor, const OrderedJson& value, int depth);

void write_container(JsonCursor& cursor, const OrderedJson& value, int depth)
{
    const bool object = value.is_object();
    // Empty containers stay on one line. Others put each member on a new line one level deeper,
    // with a comma before every member but the first.
    if (value.empty()) {
        write_text(cursor, object ? "{}" : "[]");
        return;
    }
    write_char(cursor, object ? '{' : '[');
    bool first = true;
    if (object) {
        for (const auto& [key, member] : value.get_ref<const OrderedJson::object_t&>()) {
            write_line_start(cursor, !first, depth + 1);
            first = false;
            write_json_string(cursor, key);
            write_text(cursor, ": ");
            write_json(cursor, member, depth + 1);
        }
    } else {
        for (const auto& element : value.get_ref<const OrderedJson::array_t&>()) {
            write_line_start(cursor, !first, depth + 1);
            first = false;
            write_json(cursor, element, depth + 1);
        }
    }
    // The closing bracket goes on its own line at the container's depth, never after a comma.
    write_line_start(cursor, false, depth);
    write_char(cursor, object ? '}' : ']');
}

void write_json(JsonCursor& cursor, const OrderedJson& value, int depth)
{
    switch (value.type()) {
    case OrderedJson::value_t::object:
    case OrderedJson::value_t::array:
        write_container(cursor, value, depth);
        break;
    case OrderedJson::value_t::string:
        write_json_string(cursor, value.get_ref<const std::string&>());
        break;
    case OrderedJson::value_t::boolean:
        write_text(cursor, value.get<bool>() ? "true" : "false");
        break;
    case OrderedJson::value_t::number_integer:
        write_integer(cursor, value.get<std::int64_t>());
        break;
    case OrderedJson::value_t::number_unsigned:
        write_integer(cursor, value.get<std::uint64_t>());
        break;
    case OrderedJson::value_t::number_float:
        // write_double stores bytes without asking for room, so room for its longest text is taken
        // first.
        cursor.need(DOUBLE_TEXT);
        cursor.at = write_double(cursor.at, value.get<double>());
        break;
    case OrderedJson::value_t::binary:
        // A raw number's bytes are its own number text and go out unchanged.
        if (is_raw_number(value)) {
            const auto& bytes = value.get_binary();
            write_text(cursor, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        } else {
            write_text(cursor, "null");  // only Nimbrel's raw numbers are binary values; JSON has no other
        }
        break;
    case OrderedJson::value_t::null:
    case OrderedJson::value_t::discarded:
        write_text(cursor, "null");
        break;
    }
}

}  // namespace

OrderedJson make_raw_number(std::string_view text)
{
    // The text is kept as bytes under RAW_NUMBER_SUBTYPE, which is_raw_number and write_json
    // recognise.
    return OrderedJson::binary(std::vector<std::uint8_t>(text.begin(), text.end()),
                               RAW_NUMBER_SUBTYPE);
}

bool is_raw_number(const OrderedJson& value)
{
    return value.is_binary() && value.get_binary().has_subtype()
           && value.get_binary().subtype() == RAW_NUMBER_SUBTYPE;
}

std::string raw_number_text(const OrderedJson& value)
{
    // Expects a binary value; the subtype is not checked here.
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

void append_json_line_break(std::string& out, int depth)
{
    JsonCursor cursor(out);
    // No comma: the text starts at the line break.
    write_line_start(cursor, false, depth);
}

void append_json_double(std::string& out, double value)
{
    // DOUBLE_TEXT bytes hold write_double's longest result.
    char buffer[DOUBLE_TEXT];
    out.append(buffer, write_double(buffer, value));
}

void append_json(std::string& out, const OrderedJson& value, int depth)
{
    JsonCursor cursor(out);
    write_json(cursor, value, depth);
}

std::string json_text(const OrderedJson& value)
{
    std::string out;
    // Reserving the estimate lets the text grow mostly without reallocating.
    out.reserve(estimated_size(value, 0));
    append_json(out, value);
    return out;
}

}  // namespace nimbrel
