#pragma once

#include <string>

namespace nimbrel {

// Writes a folder's entries to disk (POSIX fsync on the folder), so that a file just renamed
// into it survives a power cut, not only a crash. Returns the system's description of the
// failure, or an empty string on success. A file system that cannot sync folders at all counts
// as success, as does Windows, whose file systems journal their folders.
std::string sync_directory(const std::string& path);

}  // namespace nimbrel
