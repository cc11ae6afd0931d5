#include "base/exception_description.h"

#include <cstdlib>
#include <execinfo.h>
#include <memory>

namespace nimbrel {
namespace {

// backtrace_symbols gives "binary(mangled+0x1f) [0x...]": keep the binary's file name and the
// demangled function.
std::string symbolise(const char* raw)
{
    std::string line(raw);
    const auto open = line.find('(');
    const auto plus = line.find('+', open == std::string::npos ? 0 : open);
    const auto close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return "  " + line;
    std::string binary = line.substr(0, open);
    const auto slash = binary.rfind('/');
    if (slash != std::string::npos)
        binary = binary.substr(slash + 1);
    const auto end = plus != std::string::npos && plus < close ? plus : close;
    const std::string mangled = line.substr(open + 1, end - open - 1);
    if (mangled.empty())
        return "  " + binary + " " + line.substr(close + 2);
    return "  " + binary + ": " + demangle(mangled.c_str());
}

}  // namespace

std::vector<std::string> capture_calls(int skip)
{
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, n), std::free);
    std::vector<std::string> calls;
    if (!symbols)
        return calls;
    // frames[0] is capture_calls itself; the list is innermost first, the log wants outermost first.
    for (int i = n - 1; i >= 1 + skip; --i)
        calls.push_back(symbolise(symbols.get()[i]));
    return calls;
}

}  // namespace nimbrel
