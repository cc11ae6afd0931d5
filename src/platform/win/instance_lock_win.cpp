#include "platform/instance_lock.h"

#include <windows.h>

#include <string>

namespace nimbrel {
namespace {

std::wstring wide(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string system_message(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                   nullptr);
    std::string out;
    if (n > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr,
                                              0, nullptr, nullptr);
        out.assign(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), out.data(), bytes, nullptr,
                            nullptr);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
            out.pop_back();
    }
    LocalFree(buffer);
    return out.empty() ? "error " + std::to_string(code) : out;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& path)
{
    // Opened without sharing: nobody else can open the file while this handle lives.
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            _state = State::taken;
        else
            _error = system_message(error);
        return;
    }
    _handle = reinterpret_cast<std::intptr_t>(file);
    _state = State::held;
}

InstanceLock::~InstanceLock()
{
    if (_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(_handle));
}

}  // namespace nimbrel
