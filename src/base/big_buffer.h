#pragma once

#include <cstddef>

namespace nimbrel {

// Memory for one large, short-lived piece of work, such as a whole file read to be parsed.
// Fresh memory costs the kernel one page fault per 4 KiB page at first touch, and on virtual
// machines each fault is slow (10 µs and more: 70 ms for a 27 MB file). Where the system offers
// it, a block this large asks for 2 MiB pages instead, so it takes a few dozen faults.
// The contents start undefined.
class BigBuffer {
public:
    explicit BigBuffer(std::size_t size);
    ~BigBuffer();
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    char* data() const { return _data; }

private:
    char* _data = nullptr;
    std::size_t _mapped = 0;  // bytes mapped for this buffer alone, 0 when it came from the heap
};

// Asks the kernel to back [data, data + size) with 2 MiB pages where it can (Linux); elsewhere,
// or for less than one such page, nothing happens. Only for memory that is not yet touched.
void prefer_big_pages(void* data, std::size_t size);

}  // namespace nimbrel
