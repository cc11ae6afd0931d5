#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// An exclusive lock on a file (UTF-8 path), taken at construction without waiting and held
// while the object lives. The system releases it when the process ends, however it ends, so a
// lock left by a killed process never stands in the way. The file itself is never removed:
// removing it would let another process lock a fresh file of the same name while the first
// still holds the old one.
class InstanceLock {
public:
    enum class State {
        held,    // this process holds the lock
        taken,   // another process holds it
        failed,  // the file cannot be made or locked; error() says why
    };

    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return _state; }
    // The system's description of the failure, when state() is failed.
    const std::string& error() const { return _error; }

private:
    std::intptr_t _handle = -1;
    State _state = State::failed;
    std::string _error;
};

}  // namespace nimbrel
