/*
 * Keeps the error log as one raw descriptor: open() swaps it, write() appends records there or to
 * standard error, and descriptor() hands it to the signal handler.
 */
#include "base/error_log_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace nimbrel::log_file {
namespace {

int g_fd = -1;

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

bool open(const std::string& path)
{
    // The new file is opened before the old descriptor is closed, so a failed open keeps the old
    // log; O_CLOEXEC keeps it out of child processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = fd;
    return true;
}

void write(const std::string& record)
{
    write_all(g_fd >= 0 ? g_fd : STDERR_FILENO, record);
}

std::tm local_time(std::time_t secs)
{
    std::tm local{};
    localtime_r(&secs, &local);
    return local;
}

int descriptor()
{
    return g_fd;
}

}  // namespace nimbrel::log_file
