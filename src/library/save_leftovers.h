#pragma once

#include <string>
#include <vector>

namespace nimbrel {

// Whether `name` is one of the temporary files that a save of `data_name` makes beside it
// until it is renamed into place: "<data_name>.XXXXXX", six letters and digits. A process that
// dies in between (or a file system without unnamed temporary files) leaves it behind. Names
// of plain lower-case letters ("data.json.backup") are taken for the user's own: a temporary
// name almost always holds a capital or a digit.
bool is_save_leftover(const std::string& data_name, const std::string& name);

// Removes the leftovers of interrupted saves of `data_file` beside it, and nothing else. Call
// only while no other copy can be saving (under the lock). Returns the names removed.
std::vector<std::string> remove_save_leftovers(const std::string& data_file);

}  // namespace nimbrel
