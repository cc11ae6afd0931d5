#include "platform/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <filesystem>

namespace nimbrel::platform {
namespace {

namespace fs = std::filesystem;

// The config home of the XDG base directory rules: XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config.
fs::path config_home()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return fs::path(xdg);
    const char* home = std::getenv("HOME");
    return fs::path(home && home[0] ? home : "/") / ".config";
}

// An Exec value holding one program path, quoted as desktop entries require: inside double
// quotes ", `, $ and \ take a backslash, then the value's string rules double every backslash;
// a % (a field code) is written twice.
std::string exec_value(const std::string& program)
{
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + "\"";
}

class XdgAutostart : public Autostart {
public:
    explicit XdgAutostart(std::string program) : _program(std::move(program)) {}

    bool enabled() const override
    {
        std::error_code error;
        return fs::is_regular_file(_entry(), error);
    }

    std::string set_enabled(bool on) override
    {
        const fs::path entry = _entry();
        std::error_code error;
        if (!on) {
            if (!fs::remove(entry, error) && error)
                return error.message();
            return std::string();
        }
        fs::create_directories(entry.parent_path(), error);
        if (error)
            return error.message();
        // Written beside the entry and renamed over it, so that a session never reads half.
        const fs::path temporary = entry.string() + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Nimbrel\n"
                   "Name[zh_CN]=Nimbrel 提示词面板\n"
                   "Comment=Prompt snippets at a hotkey\n"
                   "Comment[zh_CN]=用快捷键呼出的提示词面板\n"
                   "Exec=" << exec_value(_program) << "\n"
                   "Icon=nimbrel\n"
                   "Terminal=false\n"
                   "X-GNOME-Autostart-enabled=true\n";
            out.flush();
            if (!out) {
                const std::string reason = std::strerror(errno);
                fs::remove(temporary, error);
                return "Cannot write " + temporary.string() + ": " + reason;
            }
        }
        fs::rename(temporary, entry, error);
        if (error) {
            const std::string reason = error.message();
            fs::remove(temporary, error);
            return reason;
        }
        return std::string();
    }

private:
    fs::path _entry() const { return config_home() / "autostart" / "nimbrel.desktop"; }

    std::string _program;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(const std::string& program_path)
{
    return std::make_unique<XdgAutostart>(program_path);
}

}  // namespace nimbrel::platform
