/*
 * Sends each failure that nothing else handles to the error log and standard error. run_main
 * catches what main's body throws, and _global_except_hook describes the exception currently being
 * handled. on_terminate, which install_crash_capture registers, covers std::terminate before the
 * process aborts.
 */
#include "base/crash_capture.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/crash_capture_native.h"
#include "base/error_log.h"
#include "base/exception_description.h"

namespace nimbrel {
namespace {

[[noreturn]] void on_terminate()
{
    std::string description;
    if (std::current_exception()) {
        try {
            // Rethrowing inside the try makes the active exception the one being handled, which
            // describe_current_exception reads.
            throw;
        } catch (...) {
            description = describe_current_exception({"  std::terminate"});
        }
    } else {
        description = "Traceback (most recent call last):\n";
        for (const auto& call : capture_calls(1))
            description += call + '\n';
        description += "std::terminate called without an active exception\n";
    }
    log_error("Unhandled exception:\n" + description);
    std::fputs(description.c_str(), stderr);
    // Marks the record as written, so the SIGABRT that abort raises adds no second record on
    // POSIX.
    crash_native::before_abort();
    std::abort();
}

}  // namespace

void _global_except_hook(const std::vector<std::string>& context)
{
    const std::string description = describe_current_exception(context);
    log_error("Unhandled exception:\n" + description);
    std::fputs(description.c_str(), stderr);
    std::fflush(stderr);
}

int run_main(const std::function<int()>& body)
{
    try {
        return body();
    } catch (...) {
        log_error("Fatal:\n" + describe_current_exception());
        _global_except_hook();
        return 1;
    }
}

void install_crash_capture()
{
    std::set_terminate(&on_terminate);
    crash_native::install();
}

}  // namespace nimbrel
