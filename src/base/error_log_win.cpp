#include "base/error_log_file.h"

#include <windows.h>

#include "base/wide_text.h"

namespace nimbrel::log_file {
namespace {

HANDLE g_file = INVALID_HANDLE_VALUE;

void write_all(HANDLE handle, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
        if (!WriteFile(handle, p, chunk, &written, nullptr) || written == 0)
            return;
        p += written;
        left -= written;
    }
}

}  // namespace

bool open(const std::string& path)
{
    // Append-only access makes every write land at the end, as O_APPEND does; others may read
    // the log, rename or delete it while Nimbrel runs.
    const HANDLE file = CreateFileW(to_wide(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (g_file != INVALID_HANDLE_VALUE)
        CloseHandle(g_file);
    g_file = file;
    return true;
}

void write(const std::string& record)
{
    // A text file on Windows: each line break becomes CR LF, those inside messages too. The
    // record goes out in one write, so that a crash handler's record never splits another.
    std::string text;
    text.reserve(record.size() + record.size() / 16 + 2);
    for (const char c : record) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    const HANDLE target = g_file != INVALID_HANDLE_VALUE ? g_file : GetStdHandle(STD_ERROR_HANDLE);
    if (target != nullptr && target != INVALID_HANDLE_VALUE)
        write_all(target, text);
}

std::tm local_time(std::time_t secs)
{
    std::tm local{};
    localtime_s(&local, &secs);
    return local;
}

}  // namespace nimbrel::log_file
