#pragma once

#include <algorithm>
#include <string_view>

namespace nimbrel {

// Equal but for the case of the letters A to Z: names that people type in either case (window
// classes, the English names of a template's placeholders).
inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace nimbrel
