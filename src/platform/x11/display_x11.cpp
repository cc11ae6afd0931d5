#include "platform/display.h"

#include <cstdlib>
#include <string_view>

#include "platform/x11/x_error_trap.h"

namespace nimbrel::platform {

namespace {

// The value of one of Qt's own options ("-display :1", "--display :1"), or null.
const char* qt_option(int argc, char** argv, std::string_view name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, 2) == "--")
            arg.remove_prefix(1);
        if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name)
            return argv[i + 1];
    }
    return nullptr;
}

// Whether Qt will use its X11 platform: the one it is told to use first (the option, else
// QT_QPA_PLATFORM, a list separated by ";", each entry perhaps with ":options"), else its
// default here, which is X11.
bool qt_uses_x11(int argc, char** argv)
{
    const char* chosen = qt_option(argc, argv, "platform");
    if (!chosen)
        chosen = std::getenv("QT_QPA_PLATFORM");
    if (!chosen || !*chosen)
        return true;
    const std::string_view list = chosen;
    const std::string_view first = list.substr(0, list.find_first_of(";:"));
    return first == "xcb";
}

}  // namespace

std::string display_problem(int argc, char** argv)
{
    if (!qt_uses_x11(argc, argv))
        return {};
    const char* name = qt_option(argc, argv, "display");
    if (!name)
        name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "DISPLAY is not set";
    const XConnection connection(name);
    if (!connection.get())
        return std::string("cannot connect to the X display \"") + name + "\"";
    return {};
}

}  // namespace nimbrel::platform
