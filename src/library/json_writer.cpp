#include "library/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nimbrel {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at `p` (RFC 3629), or 0 if it is not one.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const std::ptrdiff_t left = end - p;
    auto continuation = [&](std::ptrdiff_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;  // overlong form or surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;  // overlong form or beyond U+10FFFF
        return 4;
    }
    return 0;
}

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

// Whether any of the eight bytes is non-ASCII, a control character, '"' or '\\'.
bool needs_attention(std::uint64_t word)
{
    auto has_zero_byte = [](std::uint64_t x) { return (x - ONES) & ~x & HIGH_BITS; };
    const std::uint64_t below_space = (word - ONES * 0x20) & ~word & HIGH_BITS;
    return ((word & HIGH_BITS) | below_space | has_zero_byte(word ^ (ONES * '"'))
            | has_zero_byte(word ^ (ONES * '\\')))
           != 0;
}

template <typename Integer>
void append_integer(std::string& out, Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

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
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            append_json_line_break(out, depth + 1);
            append_json_string(out, key);
            out += ": ";
            append_json(out, member, depth + 1);
        }
    } else {
        for (const auto& element : value) {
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
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

void append_json_line_break(std::string& out, int depth)
{
    out += JSON_LINE_BREAK;
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p;  // start of bytes that go out unchanged
    auto flush = [&](const unsigned char* upto) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upto - run));
    };
    while (p < end) {
        // Eight bytes at a time while they are plain ASCII that needs no escape.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (needs_attention(word))
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t length = utf8_sequence_length(p, end)) {
                p += length;
                continue;
            }
            flush(p);
            out += REPLACEMENT_CHARACTER;
            run = ++p;
            continue;
        }
        flush(p);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += HEX_DIGITS[c >> 4];
            out += HEX_DIGITS[c & 0xF];
        }
        run = ++p;
    }
    flush(p);
    out += '"';
}

void append_json_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Shortest round-trip digits and the decimal exponent, laid out as Python's repr does.
    char buffer[32];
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
    if (exponent < -4 || exponent >= 16) {
        out += mantissa;
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        append_integer(out, magnitude);
        return;
    }
    std::string digits;
    digits += mantissa.front();
    if (mantissa.size() > 2)
        digits.append(mantissa.substr(2));
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, whole);
        out += '.';
        out.append(digits, whole, std::string::npos);
    }
}

void append_json(std::string& out, const OrderedJson& value, int depth)
{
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
    case OrderedJson::value_t::discarded:
        out += "null";
        break;
    }
}

std::string json_text(const OrderedJson& value)
{
    std::string out;
    append_json(out, value);
    return out;
}

}  // namespace nimbrel
