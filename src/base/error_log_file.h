#pragma once

#include <ctime>
#include <string>

// What each system's part of the error log gives error_log.cpp: the open file itself. The log's
// lock is held around every call, except by a crash handler that cannot wait for it.
namespace nimbrel::log_file {

// Opens the file for appending (created if missing) in place of the one open before; false
// when it cannot be opened, and the file open before stays.
bool open(const std::string& path);

// Appends one record to the open file, or to standard error when none is open. On Windows the
// file is a text file: every line break is written as CR LF.
void write(const std::string& record);

// The local calendar time of a moment in seconds since the epoch.
std::tm local_time(std::time_t secs);

#ifndef _WIN32
// The raw file descriptor of the log (-1 when none), for the fatal-signal handler, which may
// only use async-signal-safe calls.
int descriptor();
#endif

}  // namespace nimbrel::log_file
