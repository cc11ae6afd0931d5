#pragma once

#include "app/app_paths.h"

namespace nimbrel {

// Brings the two homes of data.json (beside the program, and the fallback folder used while
// the program's folder could not be written) down to one library before it is loaded, so that
// no change made in either place is hidden without notice:
// - the newer of two different files is the library, brought to where this start keeps it;
// - the older one stays beside it as "data.json.older-YYYYMMDD-HHMMSS" (its own time), and one
//   log record names both;
// - a file in the fallback folder moves back once the program's folder takes files again;
// - an identical copy in the fallback folder is removed.
// Call while holding the lock of `paths.LOCK_FILE`; the fallback folder is touched only under
// its own lock.
void settle_library(const AppPaths& paths);

}  // namespace nimbrel
