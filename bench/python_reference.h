#pragma once

#include <cstdio>
#include <string>

// The reference figures of Python's json module (reference_store.py, whose path the build gives
// as NIMBREL_REFERENCE_SCRIPT).
namespace bench {

// Runs the reference script with `arguments` and returns its output.
inline std::string run_reference(const std::string& arguments)
{
    const std::string command = "python3 '" NIMBREL_REFERENCE_SCRIPT "' " + arguments;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

}  // namespace bench
