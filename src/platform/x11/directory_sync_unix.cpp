#include "platform/directory_sync.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace nimbrel {

std::string sync_directory(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    int error = 0;
    if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    // EINVAL: the file system does not sync folders (nothing more can be done there).
    return error == 0 || error == EINVAL ? std::string() : std::strerror(error);
}

}  // namespace nimbrel
