#pragma once

#include <string>

namespace nimbrel::platform {

// Whether the display that Qt is about to open can be reached. Qt ends the process (an abort)
// when it cannot, before anything could say why; asked first, the program can log it and end
// properly. `argc` and `argv` are the program's arguments, which Qt reads as well ("-platform",
// "-display"). Empty when the display opens (always on Windows, and where Qt is told to use
// another platform than X11), else what stands in the way, naming the display.
std::string display_problem(int argc, char** argv);

}  // namespace nimbrel::platform
