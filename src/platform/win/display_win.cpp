#include "platform/display.h"

namespace nimbrel::platform {

// The desktop of a Windows session is always there for a program that runs in it.
std::string display_problem(int, char**)
{
    return {};
}

}  // namespace nimbrel::platform
