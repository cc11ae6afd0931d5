/*
 * Builds the error log's text for the exception being handled. It rethrows that exception to read
 * its message and, for an Error, the call stack captured in its constructor. It names the
 * exception's type through the compiler's runtime where it can, and joins these under a traceback
 * heading.
 */
#include "base/exception_description.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace nimbrel {

std::string demangle(const char* name)
{
#if defined(__GNUC__)
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, released by std::free when out goes; status 0
    // means success, and anything else keeps the mangled name.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                              std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
#else
    // MSVC's type names are readable as they are ("class std::runtime_error").
    return name;
#endif
}

Error::Error(const std::string& message) : std::runtime_error(message), _calls(capture_calls(1)) {}

std::string current_exception_type()
{
#if defined(__GNUC__)
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? demangle(type->name()) : std::string("unknown exception");
#else
    try {
        throw;
    } catch (const std::exception& e) {
        return demangle(typeid(e).name());
    } catch (...) {
        return "unknown exception";
    }
#endif
}

std::string describe_current_exception(const std::vector<std::string>& context)
{
    std::string type = current_exception_type();
    std::string message;
    const std::vector<std::string>* calls = &context;
    try {
        throw;
    } catch (const Error& e) {
        message = e.what();
        // An Error whose capture came back empty falls back to the context lines rather than
        // printing none.
        if (!e.calls().empty())
            calls = &e.calls();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    std::string text = "Traceback (most recent call last):\n";
    for (const auto& call : *calls) {
        text += call;
        text += '\n';
    }
    text += type;
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    text += '\n';
    return text;
}

}  // namespace nimbrel
