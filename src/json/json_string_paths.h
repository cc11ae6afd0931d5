#pragma once

#include <string>
#include <string_view>
#include <vector>

// The ways append_json_string can check a string's UTF-8: in plain code, or by simdjson where the
// build has it (with the widest vector instructions the processor has, chosen as it runs). Each
// gives the same bytes; tests and the fuzz target hold them side by side.
namespace nimbrel {

class JsonCursor;

void append_json_string_portable(std::string& out, std::string_view text);

struct JsonStringPath {
    const char* name;
    void (*append)(std::string& out, std::string_view text);
    void (*write)(JsonCursor& cursor, std::string_view text);  // what the writer calls
};
// The paths this build can take, the plain one first and the one the writer
// takes last.
std::vector<JsonStringPath> json_string_paths();
// Makes the writer take `path` for every string from then on, so that a benchmark can compare
// the paths through the whole writer in one run. Not while another thread writes.
void use_json_string_path(const JsonStringPath& path);

}  // namespace nimbrel
