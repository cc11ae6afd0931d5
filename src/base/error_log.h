#pragma once

#include <string>
#include <string_view>

// The error log: error.log beside the program, UTF-8, appended, records of level ERROR only,
// in the form "%(asctime)s [%(levelname)s] %(message)s". Writers on any thread are serialised.
namespace nimbrel {

// Opens (creating it if needed) the log for appending. Returns false when it cannot be opened;
// records are then written to standard error only. May be called again to switch files.
bool open_error_log(const std::string& path);

// The path of the open log, or empty.
std::string error_log_path();

// Writes one record with the message as given (callers fill in placeholders themselves).
void log_error(std::string_view message);

// The time stamp of a record for the given local time in milliseconds since the epoch:
// "YYYY-MM-DD hh:mm:ss,mmm".
std::string log_timestamp(long long epoch_ms);

// The whole record line(s) for a message at that time, ending in a line break.
std::string format_log_record(long long epoch_ms, std::string_view message);

}  // namespace nimbrel
