#include "platform/autostart.h"

#include <windows.h>

#include "base/wide_text.h"

namespace nimbrel::platform {
namespace {

const wchar_t* const RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const VALUE_NAME = L"Nimbrel";

std::string system_message(LSTATUS status)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(status), 0,
                                   reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n ? from_wide(std::wstring_view(text, n)) : "error " + std::to_string(status);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

class RunKeyAutostart : public Autostart {
public:
    explicit RunKeyAutostart(std::string program) : _program(std::move(program)) {}

    bool enabled() const override
    {
        return RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, RRF_RT_REG_SZ, nullptr, nullptr,
                            nullptr)
               == ERROR_SUCCESS;
    }

    std::string set_enabled(bool on) override
    {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE,
                                         nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return system_message(status);
        if (on) {
            const std::wstring command = L"\"" + to_wide(_program) + L"\"";
            status = RegSetValueExW(key, VALUE_NAME, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(command.c_str()),
                                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        } else {
            status = RegDeleteValueW(key, VALUE_NAME);
            if (status == ERROR_FILE_NOT_FOUND)
                status = ERROR_SUCCESS;
        }
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? std::string() : system_message(status);
    }

private:
    std::string _program;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(const std::string& program_path)
{
    return std::make_unique<RunKeyAutostart>(program_path);
}

}  // namespace nimbrel::platform
