#pragma once

#include <cstdio>
#include <string>

// One row of the goals table that scripts/bench gathers: "<row>: <measured> (goal <goal>) met",
// or "missed". The measured figure is a ratio or a time against a reference of the same run.
namespace bench {

inline void goal_line(const std::string& row, const std::string& measured, const std::string& goal,
                      bool met)
{
    std::printf("%s: %s (goal %s) %s\n", row.c_str(), measured.c_str(), goal.c_str(),
                met ? "met" : "missed");
    std::fflush(stdout);
}

// printf-style formatting into a std::string, for the figures of a goal line.
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// "10,000": sizes as the goals table writes them.
inline std::string count_text(int n)
{
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(std::size_t(i), ",");
    return digits;
}

}  // namespace bench
