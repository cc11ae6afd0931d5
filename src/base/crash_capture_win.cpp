#include "base/crash_capture_native.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

#include "base/error_log.h"
#include "base/error_log_file.h"

namespace nimbrel::crash_native {
namespace {

// What MSVC's runtime throws for a C++ exception: its own filter turns an uncaught one into
// std::terminate, whose handler logs it.
constexpr DWORD CPP_EXCEPTION = 0xE06D7363;

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
volatile LONG g_fault_logged = 0;

const char* exception_name(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_INT_OVERFLOW: return "EXCEPTION_INT_OVERFLOW";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_FLT_INVALID_OPERATION: return "EXCEPTION_FLT_INVALID_OPERATION";
    case EXCEPTION_BREAKPOINT: return "EXCEPTION_BREAKPOINT";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION: return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    default: return "exception";
    }
}

void write_std_error(const std::string& text)
{
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (err != nullptr && err != INVALID_HANDLE_VALUE)
        WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD& fault = *info->ExceptionRecord;
    if (fault.ExceptionCode == CPP_EXCEPTION && g_previous_filter)
        return g_previous_filter(info);
    // One record, even when several threads fault at once.
    if (InterlockedExchange(&g_fault_logged, 1) == 0) {
        const char* name = exception_name(fault.ExceptionCode);
        char head[96];
        std::snprintf(head, sizeof head, "Fatal exception %s (0x%08lX):\n", name,
                      static_cast<unsigned long>(fault.ExceptionCode));
        std::string description = "Traceback (most recent call last):\n";
        for (const auto& call : crash_calls(fault.ExceptionAddress))
            description += call + '\n';
        char last[96];
        std::snprintf(last, sizeof last, "%s at %p\n", name, fault.ExceptionAddress);
        description += last;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        // Without the log's lock: the fault may have struck while a writer held it.
        log_file::write(format_log_record(ms, head + description));
        write_std_error(description);
    }
    // Windows' own handling ends the process (and offers its error report).
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void before_abort() {}

void install()
{
    prepare_calls();
    // A stack overflow leaves the filter almost no stack; keep some in reserve on this thread.
    ULONG reserve = 64 * 1024;
    SetThreadStackGuarantee(&reserve);
    g_previous_filter = SetUnhandledExceptionFilter(&on_unhandled_exception);
}

}  // namespace nimbrel::crash_native
