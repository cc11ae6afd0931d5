/*
 * Keeps the error log's path and serialises writers under one mutex. open_error_log switches the
 * file through log_file and records its path. log_error stamps a message with the current time and
 * writes the record whole while it holds the lock.
 */
#include "base/error_log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/error_log_file.h"

namespace nimbrel {
namespace {

std::mutex g_mutex;
std::string g_path;

}  // namespace

bool open_error_log(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!log_file::open(path))
        return false;
    g_path = path;
    return true;
}

std::string error_log_path()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_path;
}

std::string log_timestamp(long long epoch_ms)
{
    // The seconds pick the local calendar fields and the remainder fills ,mmm: for 1500 ms the
    // stamp shows second 1 and ",500".
    const std::tm local = log_file::local_time(static_cast<std::time_t>(epoch_ms / 1000));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d,%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(epoch_ms % 1000));
    return buf;
}

std::string format_log_record(long long epoch_ms, std::string_view message)
{
    std::string record = log_timestamp(epoch_ms);
    record += " [ERROR] ";
    record += message;
    record += '\n';
    return record;
}

void log_error(std::string_view message)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The record is built before locking, so the lock covers only the write.
    const std::string record = format_log_record(ms, message);
    std::lock_guard<std::mutex> lock(g_mutex);
    log_file::write(record);
}

}  // namespace nimbrel
