#include "platform/executable_path.h"

#include <windows.h>

#include <vector>

namespace nimbrel {

std::string executable_path()
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size()) {
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, buf.data(), static_cast<int>(n),
                                                  nullptr, 0, nullptr, nullptr);
            std::string out(static_cast<size_t>(bytes), '\0');
            WideCharToMultiByte(CP_UTF8, 0, buf.data(), static_cast<int>(n), out.data(), bytes,
                                nullptr, nullptr);
            return out;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace nimbrel
