#pragma once

#include <string>
#include <string_view>
#include <vector>

// append_json_string finds escapes with the widest vector instructions the processor has, chosen
// as it runs, and has a plain-code path for builds and processors without them. Each gives the
// same bytes; tests hold them side by side.
namespace nimbrel {

void append_json_string_portable(std::string& out, std::string_view text);

struct JsonStringPath {
    const char* name;
    void (*append)(std::string& out, std::string_view text);
};
// The paths this build can take on this processor, the plain one first.
std::vector<JsonStringPath> json_string_paths();

}  // namespace nimbrel
