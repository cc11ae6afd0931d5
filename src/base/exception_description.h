#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Exception descriptions for the error log: the calls that led to the failure, outermost
// first, then a last line naming the exception's type and message, ending in a line break.
namespace nimbrel {

// Nimbrel's own failures. Captures the call stack where it is thrown, so that the log can show
// how the program got there.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    // Symbolised frames, outermost first.
    const std::vector<std::string>& calls() const { return _calls; }

private:
    std::vector<std::string> _calls;
};

// A change could not be written to the data file. The change stays in memory and is written
// with the next successful save; the user is told that this save failed.
class SaveError : public Error {
public:
    using Error::Error;
};

// The current call stack, symbolised, outermost first, leaving out the given number of
// innermost frames (this function's own frame is always left out).
std::vector<std::string> capture_calls(int skip = 0);

// A C++ type or function name as written in the source, from the compiler's mangled form;
// the name itself when it cannot be read.
std::string demangle(const char* name);

// Describes the exception being handled; call only inside a catch block. `context` lines (for
// example the event and receiver that were being delivered) stand for the calls when the
// exception carries none of its own.
std::string describe_current_exception(const std::vector<std::string>& context = {});

// The demangled type name of the exception being handled, or "unknown exception".
std::string current_exception_type();

}  // namespace nimbrel
