/*
 * Writes one crash record for the fatal signals, using only what a signal handler may call.
 * install captures the UTC offset, warms the unwinder and sets up an alternate stack before it
 * registers on_fatal_signal. The handler builds the time stamp and heading in a fixed buffer with
 * integer arithmetic. It writes them and the backtrace to the log's descriptor and to standard
 * error, then raises the signal again with its default action. before_abort sets the flag that
 * tells the handler a SIGABRT follows a record std::terminate has already written.
 */
#include "base/crash_capture.h"
#include "base/crash_capture_native.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <unistd.h>

#include "base/error_log_file.h"

namespace nimbrel {
namespace {

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Read inside the handler, hence volatile sig_atomic_t.
volatile std::sig_atomic_t g_terminate_logged = 0;
// The local offset from UTC in seconds, taken once at install because the handler cannot call
// localtime.
long g_utc_offset_s = 0;

const char* signal_name(int signum)
{
    switch (signum) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "signal";
    }
}

// A fixed buffer filled without allocation, for the signal handler.
struct SignalSafeText {
    char buf[160];
    size_t len = 0;

    void add(const char* text)
    {
        // Stops one byte short of the buffer, so at most 159 characters are kept and longer text
        // is cut off.
        while (*text && len + 1 < sizeof buf)
            buf[len++] = *text++;
    }
    void add_number(long long value, int width)
    {
        char digits[24];
        int n = 0;
        // Negative values print as 0. Digits are gathered least significant first and padded with
        // zeros to the width, so add_number(7, 2) gives "07".
        if (value < 0)
            value = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && n < 24);
        while (n < width && n < 24)
            digits[n++] = '0';
        while (n > 0 && len + 1 < sizeof buf)
            buf[len++] = digits[--n];
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), integer arithmetic only.
void civil_from_days(long long z, long long& y, int& m, int& d)
{
    // Counts from a year that starts in March, so the leap day comes last. For z = 0 the trace
    // gives era 4, doe 135080, yoe 369, doy 306, mp 10, then day 1 and month 1, and the year 1969
    // moves to 1970.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2)
        ++y;
}

SignalSafeText signal_record(int signum, long long epoch_ms, long utc_offset_s)
{
    const long long local_ms = epoch_ms + static_cast<long long>(utc_offset_s) * 1000;
    long long days = local_ms / 86400000;
    long long ms_of_day = local_ms % 86400000;
    // Turns the division into floor division: for -1 ms, % gives -1, which becomes day -1 at
    // 86399999 ms, the last millisecond of the day before the epoch.
    if (ms_of_day < 0) {
        ms_of_day += 86400000;
        --days;
    }
    long long year = 0;
    int month = 0;
    int day = 0;
    civil_from_days(days, year, month, day);
    SignalSafeText text;
    text.add_number(year, 4);
    text.add("-");
    text.add_number(month, 2);
    text.add("-");
    text.add_number(day, 2);
    text.add(" ");
    text.add_number(ms_of_day / 3600000, 2);
    text.add(":");
    text.add_number(ms_of_day / 60000 % 60, 2);
    text.add(":");
    text.add_number(ms_of_day / 1000 % 60, 2);
    text.add(",");
    text.add_number(ms_of_day % 1000, 3);
    text.add(" [ERROR] Fatal signal ");
    text.add(signal_name(signum));
    text.add(":\nTraceback (most recent call last):\n");
    return text;
}

void write_fd(int fd, const char* data, size_t len)
{
    while (len > 0) {
        // Retries after partial writes; an error or a zero-byte write stops it, since the handler
        // has nowhere else to report.
        const ssize_t n = ::write(fd, data, len);
        if (n <= 0)
            return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void on_fatal_signal(int signum)
{
    // After std::terminate has logged the exception, its abort() needs no second record.
    if (!(signum == SIGABRT && g_terminate_logged)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // The raw real-time clock in milliseconds, read with clock_gettime because the C library's
        // time formatting is off limits here.
        const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        const SignalSafeText head = signal_record(signum, ms, g_utc_offset_s);
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        // backtrace() gives the innermost call first; the record lists the outermost first.
        // The first frame is this handler, which tells nothing.
        for (int i = 1, j = n - 1; i < j; ++i, --j) {
            void* const frame = frames[i];
            frames[i] = frames[j];
            frames[j] = frame;
        }
        // The same record goes to the log's descriptor, skipped when it is below 0, and then to
        // standard error.
        for (int fd : {log_file::descriptor(), static_cast<int>(STDERR_FILENO)}) {
            if (fd < 0)
                continue;
            write_fd(fd, head.buf, head.len);
            ::backtrace_symbols_fd(frames + 1, n > 0 ? n - 1 : 0, fd);
            // The record ends with the signal's name on a line of its own after the frames.
            write_fd(fd, signal_name(signum), std::strlen(signal_name(signum)));
            write_fd(fd, "\n\n", 2);
        }
    }
    // Restores the default action and raises the signal again, so the process ends as the signal
    // itself would end it.
    std::signal(signum, SIG_DFL);
    std::raise(signum);
}

}  // namespace

// The same bytes the handler writes as the heading, up to 159 characters.
std::string fatal_signal_record(int signum, long long epoch_ms, long utc_offset_s)
{
    const SignalSafeText text = signal_record(signum, epoch_ms, utc_offset_s);
    return std::string(text.buf, text.len);
}

namespace crash_native {

void before_abort()
{
    g_terminate_logged = 1;
}

void install()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The offset is fixed here, so crash stamps keep it even if the zone's offset changes later.
    g_utc_offset_s = local.tm_gmtoff;

    // backtrace() loads its unwinder on first use, which allocates: do it now, not in a handler.
    void* warm[1];
    ::backtrace(warm, 1);

    // A stack overflow leaves no stack for the handler; give it one of its own.
    static char alt_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_handler = &on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK runs the handler on alt_stack. SA_RESETHAND restores the default action on entry,
    // so a fault inside the handler ends the process instead of entering it again.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int signum : FATAL_SIGNALS)
        ::sigaction(signum, &action, nullptr);
}

}  // namespace crash_native

}  // namespace nimbrel
