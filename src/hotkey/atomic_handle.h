#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace nimbrel {

// A shared pointer that one thread replaces whole while others read it. A reader gets its own
// reference, so the object it holds stays valid while it uses it, even if the pointer is
// replaced meanwhile.
template <class T>
class AtomicHandle {
public:
    AtomicHandle() = default;
    explicit AtomicHandle(std::shared_ptr<T> value) : _value(std::move(value)) {}
    AtomicHandle(const AtomicHandle&) = delete;
    AtomicHandle& operator=(const AtomicHandle&) = delete;

    std::shared_ptr<T> load() const { return std::atomic_load(&_value); }
    void store(std::shared_ptr<T> value) { std::atomic_store(&_value, std::move(value)); }

private:
    std::shared_ptr<T> _value;
};

}  // namespace nimbrel
