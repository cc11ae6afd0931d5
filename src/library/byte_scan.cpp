#include "library/byte_scan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define NIMBREL_X86_VECTORS 1
#endif

namespace nimbrel {

bool ByteChoice::add(unsigned char byte)
{
    for (int i = 0; i < count; ++i)
        if (bytes[i] == byte)
            return true;
    if (count == 4)
        return false;
    bytes[count++] = byte;
    return true;
}

bool ByteChoice::has(unsigned char byte) const
{
    for (int i = 0; i < count; ++i)
        if (bytes[i] == byte)
            return true;
    return count == 0;
}

const char* find_pair_plain(const char* from, const char* last, const ByteChoice& first,
                            const ByteChoice& second)
{
    for (const char* p = from; p <= last; ++p)
        if (first.has(static_cast<unsigned char>(p[0])) && second.has(static_cast<unsigned char>(p[1])))
            return p;
    return nullptr;
}

#ifdef NIMBREL_X86_VECTORS

namespace {

// The positions of a 16-byte block whose bytes are one of `choice`, one bit each.
inline __m128i matches16(__m128i block, const __m128i* choice, int count)
{
    if (count == 0)
        return _mm_set1_epi8(-1);
    __m128i hit = _mm_cmpeq_epi8(block, choice[0]);
    for (int i = 1; i < count; ++i)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, choice[i]));
    return hit;
}

const char* find_pair_sse2(const char* p, const char* last, const ByteChoice& first, const ByteChoice& second)
{
    __m128i a[4];
    __m128i b[4];
    for (int i = 0; i < first.count; ++i)
        a[i] = _mm_set1_epi8(static_cast<char>(first.bytes[i]));
    for (int i = 0; i < second.count; ++i)
        b[i] = _mm_set1_epi8(static_cast<char>(second.bytes[i]));
    // Each step reads p[0..16]: all within [p, last + 1].
    while (last - p >= 15) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(matches16(x, a, first.count), matches16(y, b, second.count))));
        if (mask)
            return p + __builtin_ctz(mask);
        p += 16;
    }
    return find_pair_plain(p, last, first, second);
}

__attribute__((target("avx2"))) inline __m256i matches32(__m256i block, const __m256i* choice, int count)
{
    if (count == 0)
        return _mm256_set1_epi8(-1);
    __m256i hit = _mm256_cmpeq_epi8(block, choice[0]);
    for (int i = 1; i < count; ++i)
        hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(block, choice[i]));
    return hit;
}

__attribute__((target("avx2"))) const char* find_pair_avx2(const char* p, const char* last,
                                                           const ByteChoice& first, const ByteChoice& second)
{
    __m256i a[4];
    __m256i b[4];
    for (int i = 0; i < first.count; ++i)
        a[i] = _mm256_set1_epi8(static_cast<char>(first.bytes[i]));
    for (int i = 0; i < second.count; ++i)
        b[i] = _mm256_set1_epi8(static_cast<char>(second.bytes[i]));
    // Two blocks a step, tested together; each step reads p[0..64].
    while (last - p >= 63) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
        const __m256i hit0 = _mm256_and_si256(matches32(x0, a, first.count), matches32(y0, b, second.count));
        const __m256i hit1 = _mm256_and_si256(matches32(x1, a, first.count), matches32(y1, b, second.count));
        if (!_mm256_testz_si256(_mm256_or_si256(hit0, hit1), _mm256_or_si256(hit0, hit1))) {
            const auto low = static_cast<unsigned>(_mm256_movemask_epi8(hit0));
            if (low)
                return p + __builtin_ctz(low);
            return p + 32 + __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(hit1)));
        }
        p += 64;
    }
    return find_pair_sse2(p, last, first, second);
}

bool has_avx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace

const char* find_pair(const char* from, const char* last, const ByteChoice& first, const ByteChoice& second)
{
    if (last < from)
        return nullptr;
    return has_avx2() ? find_pair_avx2(from, last, first, second) : find_pair_sse2(from, last, first, second);
}

#else

const char* find_pair(const char* from, const char* last, const ByteChoice& first, const ByteChoice& second)
{
    return find_pair_plain(from, last, first, second);
}

#endif

}  // namespace nimbrel
