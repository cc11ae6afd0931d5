#pragma once

#include <string>
#include <string_view>
#include <vector>

// append_json_string finds escapes with the widest vector instructions the processor has, chosen
// as it runs, and has a plain-code path for builds and processors without them. Each gives the
// same bytes; tests hold them side by side.
namespace nimbrel {

class JsonCursor;

void append_json_string_portable(std::string& out, std::string_view text);

struct JsonStringPath {
    const char* name;
    void (*append)(std::string& out, std::string_view text);
    void (*write)(JsonCursor& cursor, std::string_view text);  // what the writer calls
};
// The paths this build can take on this processor, the plain one first and the one the writer
// takes last.
std::vector<JsonStringPath> json_string_paths();
// Makes the writer take `path` for every string from then on, so that a benchmark can compare
// the paths through the whole writer in one run. Not while another thread writes.
void use_json_string_path(const JsonStringPath& path);

}  // namespace nimbrel
