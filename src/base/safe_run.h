#pragma once

#include <functional>
#include <string>

namespace nimbrel {

// Runs a worker thread's body inside a catch-all. A failure is logged as
// "Thread %s crashed:\n%s" with the thread's name and the exception description, and the
// thread then ends quietly: the failure goes no further. Returns false when the body failed.
bool safe_run(const std::string& thread_name, const std::function<void()>& body);

}  // namespace nimbrel
