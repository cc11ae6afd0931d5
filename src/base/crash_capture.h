#pragma once

#include <functional>
#include <string>
#include <vector>

// The last line of defence: every failure that nothing else handles ends up in error.log.
namespace nimbrel {

// The crash capture. Call inside a catch block: writes "Unhandled exception:\n%s" with the
// description of the exception being handled and prints the description to standard error.
// `context` lines (the event being delivered, say) stand for the calls when the exception
// carries none of its own.
void _global_except_hook(const std::vector<std::string>& context = {});

// Runs the start-up and the event loop of `main`. A failure writes "Fatal:\n%s", then reaches
// the crash capture ("Unhandled exception:\n%s" and standard error), and the program ends
// with status 1; otherwise the body's result is the exit status.
int run_main(const std::function<int()>& body);

// Installs the process-wide handlers: std::terminate (an exception that escapes everything,
// on any thread) and the faults no C++ handler sees (on POSIX systems the fatal signals
// SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL, on Windows the unhandled-exception filter),
// each of which writes one record and then ends the process the default way. Call once,
// right after the log has been opened.
void install_crash_capture();

#ifndef _WIN32
// The record the fatal-signal handler writes for signal `signum` at local time `epoch_ms`
// with the local time's offset from UTC (it is built without the C library's time functions,
// which a signal handler must not call). Exposed for tests.
std::string fatal_signal_record(int signum, long long epoch_ms, long utc_offset_s);
#endif

}  // namespace nimbrel
