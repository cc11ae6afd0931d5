#include "base/crash_capture_native.h"
#include "base/exception_description.h"

// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include <cstdio>
#include <mutex>

#include "base/wide_text.h"

namespace nimbrel {
namespace {

// DbgHelp serves one thread at a time.
std::mutex g_symbols_mutex;
bool g_symbols_ready = false;

std::string module_name(void* address, DWORD64& base)
{
    HMODULE module = nullptr;
    base = 0;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return "?";
    base = reinterpret_cast<DWORD64>(module);
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path, n);
    const auto slash = name.find_last_of(L"\\/");
    return from_wide(slash == std::wstring::npos ? name : name.substr(slash + 1));
}

// "  module: function" when the symbol engine knows the function (an MSVC build's PDB, the
// DWARF of a MinGW build under Wine, an exported name), else "  module+0xoffset", which
// addr2line or a debugger turns into a line later.
std::string frame_text(void* address, bool with_symbols)
{
    DWORD64 base = 0;
    const std::string module = module_name(address, base);
    if (base == 0) {
        char absolute[32];
        std::snprintf(absolute, sizeof absolute, "  0x%llx",
                      static_cast<unsigned long long>(reinterpret_cast<DWORD64>(address)));
        return absolute;
    }
    std::string text = "  " + module;
    if (with_symbols) {
        alignas(SYMBOL_INFOW) char buffer[sizeof(SYMBOL_INFOW) + 256 * sizeof(wchar_t)] = {};
        auto* symbol = reinterpret_cast<SYMBOL_INFOW*>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFOW);
        symbol->MaxNameLen = 255;
        DWORD64 displacement = 0;
        if (SymFromAddrW(GetCurrentProcess(), reinterpret_cast<DWORD64>(address), &displacement,
                         symbol))
            return text + ": " + demangle(from_wide(symbol->Name).c_str());
    }
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<DWORD64>(address) - base));
    return text + offset;
}

void prepare_symbols()
{
    if (g_symbols_ready)
        return;
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
    g_symbols_ready = SymInitializeW(GetCurrentProcess(), nullptr, TRUE) != FALSE;
}

std::vector<std::string> calls_of(void* const* frames, USHORT n, bool with_symbols)
{
    std::vector<std::string> calls;
    calls.reserve(n);
    // Innermost first as captured; the log wants outermost first.
    for (int i = n - 1; i >= 0; --i) {
        if (frames[i])
            calls.push_back(frame_text(frames[i], with_symbols));
    }
    return calls;
}

}  // namespace

std::vector<std::string> capture_calls(int skip)
{
    void* frames[62];
    const USHORT n = CaptureStackBackTrace(static_cast<DWORD>(1 + skip), 62, frames, nullptr);
    std::lock_guard<std::mutex> lock(g_symbols_mutex);
    prepare_symbols();
    return calls_of(frames, n, g_symbols_ready);
}

namespace crash_native {

std::vector<std::string> crash_calls(const void* fault_address)
{
    void* frames[62];
    const USHORT n = CaptureStackBackTrace(1, 62, frames, nullptr);
    // The calls from the faulting instruction outwards; the system's exception dispatch and
    // the filter itself lie inside it.
    USHORT first = 0;
    for (USHORT i = 0; i < n; ++i) {
        if (frames[i] == fault_address) {
            first = i;
            break;
        }
    }
    // The fault may have struck inside the symbol engine, on this thread or another.
    std::unique_lock<std::mutex> lock(g_symbols_mutex, std::try_to_lock);
    return calls_of(frames + first, static_cast<USHORT>(n - first),
                    lock.owns_lock() && g_symbols_ready);
}

void prepare_calls()
{
    std::lock_guard<std::mutex> lock(g_symbols_mutex);
    prepare_symbols();
}

}  // namespace crash_native

}  // namespace nimbrel
