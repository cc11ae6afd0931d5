#pragma once

#include <string>
#include <string_view>

// append_json_string checks UTF-8 and finds escapes with vector instructions where the build has
// them. This is the same function in plain code, giving the same bytes; tests hold the two side
// by side.
namespace nimbrel {

void append_json_string_portable(std::string& out, std::string_view text);

}  // namespace nimbrel
