/*
 * Counting and sorting arithmetic over parsed JSON numbers, including raw numbers that keep
 * integers beyond 64 bits as digit text. plus_one picks its step by the count's type and moves up
 * at each 64-bit edge: signed to unsigned, then unsigned to raw text. A raw count gets one added
 * in its digits and is narrowed back through integer_from_text.
 */
#include "json/big_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace nimbrel {

namespace {

// The integer as a plain 64-bit value when it fits, else as a raw number.
OrderedJson integer_from_text(const std::string& text)
{
    std::int64_t signed_value = 0;
    const char* end = text.data() + text.size();
    // Each parse must consume the whole text: "-1" fits only the signed one,
    // "18446744073709551615" only the unsigned one, and anything longer becomes a raw number.
    if (auto r = std::from_chars(text.data(), end, signed_value); r.ec == std::errc() && r.ptr == end)
        return OrderedJson(signed_value);
    std::uint64_t unsigned_value = 0;
    if (auto r = std::from_chars(text.data(), end, unsigned_value); r.ec == std::errc() && r.ptr == end)
        return OrderedJson(unsigned_value);
    return make_raw_number(text);
}

// Adds one to a decimal integer given as text, without limit on its size.
std::string decimal_plus_one(const std::string& text)
{
    const bool negative = text.size() > 1 && text[0] == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    // -n + 1 = -(n - 1); n is never 0 here, as a raw number lies beyond 64 bits
    const char carry_from = negative ? '0' : '9';
    const char carry_to = negative ? '9' : '0';
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == carry_from)
        digits[--i] = carry_to;
    // Every digit was a carry, e.g. "999" became "000", so a 1 is put in front: "1000".
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        digits[i - 1] = static_cast<char>(digits[i - 1] + (negative ? -1 : 1));
    if (negative) {
        // Leading zeros left by a borrow are stripped, keeping at least one digit: "0999" becomes
        // "999", so the result is "-999".
        const std::size_t nonzero = std::min(digits.find_first_not_of('0'), digits.size() - 1);
        digits.erase(0, nonzero);
        return digits == "0" ? digits : "-" + digits;
    }
    return digits;
}

}  // namespace

long double number_for_sort(const OrderedJson& value)
{
    long double number = 0;
    // Unsigned is tested first because nlohmann's is_number_integer is also true for unsigned
    // values.
    if (value.is_number_unsigned())
        number = static_cast<long double>(value.get<std::uint64_t>());
    else if (value.is_number_integer())
        number = static_cast<long double>(value.get<std::int64_t>());
    else if (value.is_number_float())
        number = value.get<double>();
    else if (value.is_boolean())
        number = value.get<bool>() ? 1 : 0;
    else if (is_raw_number(value))
        number = std::strtold(raw_number_text(value).c_str(), nullptr);
    // NaN compares false with everything and would leave no consistent order, so it sorts as 0.
    return std::isnan(number) ? 0 : number;
}

std::int64_t clamped_int64(const OrderedJson& value)
{
    if (value.is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX));
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    const long double number = number_for_sort(value);
    // The bounds are checked before the cast because converting an out-of-range floating value to
    // an integer is undefined; in range, the cast cuts toward zero (-2.9 gives -2).
    if (number >= static_cast<long double>(INT64_MAX))
        return INT64_MAX;
    if (number <= static_cast<long double>(INT64_MIN))
        return INT64_MIN;
    return static_cast<std::int64_t>(number);
}

OrderedJson plus_one(const OrderedJson& count)
{
    if (count.is_number_float())
        return count.get<double>() + 1;
    if (count.is_number_unsigned())
        return count.get<std::uint64_t>() < UINT64_MAX
                   ? OrderedJson(count.get<std::uint64_t>() + 1)
                   : make_raw_number("18446744073709551616");
    if (count.is_number_integer())
        return count.get<std::int64_t>() < INT64_MAX
                   ? OrderedJson(count.get<std::int64_t>() + 1)
                   : OrderedJson(static_cast<std::uint64_t>(INT64_MAX) + 1);
    if (is_raw_number(count))
        return integer_from_text(decimal_plus_one(raw_number_text(count)));
    // A non-number starts the count at 1; false counts as 0 and so gives 1, while true gives 2.
    return (count.is_boolean() && count.get<bool>()) ? 2 : 1;
}

}  // namespace nimbrel
