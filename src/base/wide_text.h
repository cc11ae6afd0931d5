#pragma once

#include <string>
#include <string_view>

// Windows only: the system's wide (UTF-16) strings and Nimbrel's UTF-8 ones. Every path that
// reaches a Windows call goes through these, so folders with any letters in their names work.
namespace nimbrel {

std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view wide);

}  // namespace nimbrel
