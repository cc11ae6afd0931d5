#include "base/error_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace nimbrel {
namespace {

std::mutex g_mutex;
int g_fd = -1;
std::string g_path;

void write_all(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

bool open_error_log(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (fd < 0)
        return false;
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = fd;
    g_path = path;
    return true;
}

std::string error_log_path()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_path;
}

int error_log_fd()
{
    return g_fd;
}

std::string log_timestamp(long long epoch_ms)
{
    const std::time_t secs = static_cast<std::time_t>(epoch_ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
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
    const std::string record = format_log_record(ms, message);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fd >= 0)
        write_all(g_fd, record);
    else
        write_all(STDERR_FILENO, record);
}

}  // namespace nimbrel
