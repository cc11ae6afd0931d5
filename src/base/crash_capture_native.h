#pragma once

#include <string>
#include <vector>

// What each system's part of the crash capture gives crash_capture.cpp.
namespace nimbrel::crash_native {

// Installs the handlers of the faults that no C++ handler sees: the fatal signals on POSIX
// systems, the unhandled-exception filter on Windows. Each writes one record, then lets the
// process end the system's default way.
void install();

// Called by the std::terminate handler once it has logged, just before it aborts.
void before_abort();

#ifdef _WIN32
// The calls that led to the faulting instruction, outermost first, for the unhandled-exception
// filter: named only when the symbol engine is free, so that a fault inside it cannot hang the
// filter.
std::vector<std::string> crash_calls(const void* fault_address);

// Loads the symbol engine ahead of any fault.
void prepare_calls();
#endif

}  // namespace nimbrel::crash_native
