/*
 * Wraps a thread body in a catch-all that logs any exception, with the thread's name as its only
 * context line, and reports failure.
 */
#include "base/safe_run.h"

#include "base/error_log.h"
#include "base/exception_description.h"

namespace nimbrel {

bool safe_run(const std::string& thread_name, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (...) {
        log_error("Thread " + thread_name + " crashed:\n" +
                  describe_current_exception({"  thread " + thread_name}));
        return false;
    }
}

}  // namespace nimbrel
