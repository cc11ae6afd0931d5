#include "platform/instance_lock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nimbrel {

InstanceLock::InstanceLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        _error = std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            _state = State::taken;
        } else {
            _error = std::strerror(error);
        }
        return;
    }
    _handle = fd;
    _state = State::held;
}

InstanceLock::~InstanceLock()
{
    if (_handle >= 0)
        ::close(static_cast<int>(_handle));
}

}  // namespace nimbrel
