#include "base/big_buffer.h"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace nimbrel {

namespace {
constexpr std::size_t BIG_PAGE = std::size_t(2) << 20;
constexpr std::size_t OWN_MAPPING = std::size_t(8) << 20;
}  // namespace

BigBuffer::BigBuffer(std::size_t size)
{
#ifdef __linux__
    if (size >= OWN_MAPPING) {
        // Whole 2 MiB pages from a 2 MiB boundary on: a block that starts or ends off one gets
        // small pages there.
        const std::size_t length = (size + BIG_PAGE - 1) & ~(BIG_PAGE - 1);
        void* mapped = ::mmap(nullptr, length + BIG_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            const auto start = reinterpret_cast<std::uintptr_t>(mapped);
            const auto aligned = (start + BIG_PAGE - 1) & ~std::uintptr_t(BIG_PAGE - 1);
            if (aligned > start)
                ::munmap(mapped, aligned - start);
            if (const std::size_t tail = start + BIG_PAGE - aligned)
                ::munmap(reinterpret_cast<void*>(aligned + length), tail);
            _data = reinterpret_cast<char*>(aligned);
            _mapped = length;
            prefer_big_pages(_data, length);
            return;
        }
    }
#endif
    _data = new char[size == 0 ? 1 : size];
}

BigBuffer::~BigBuffer()
{
#ifdef __linux__
    if (_mapped != 0) {
        ::munmap(_data, _mapped);
        return;
    }
#endif
    delete[] _data;
}

void prefer_big_pages(void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // madvise wants a page-aligned start; the kernel uses big pages for whole aligned 2 MiB
    // stretches inside the range and small pages at its ends.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + 4095) & ~std::uintptr_t(4095);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
    if (end > start && end - start >= BIG_PAGE)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace nimbrel
