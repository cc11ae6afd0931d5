#pragma once

#include <string>

namespace nimbrel {

// The absolute path of the running program's own file, found without Qt (the error log is
// opened before the application object exists). Empty when the system cannot tell.
std::string executable_path();

}  // namespace nimbrel
