/*
 * Finds the first position where a run of consecutive bytes each belongs to its own ByteChoice, a
 * set of up to four bytes in which an empty set matches any byte. find_run tries positions from
 * `from` through `last` and reads up to count - 1 bytes past `last`, so that many must be
 * readable. On x86-64 with GCC or Clang it checks the CPU once and uses AVX2 kernels when it has
 * them, SSE2 otherwise. Each vector loop tests 16, 32 or 64 starting positions per step and hands
 * the tail to a narrower loop and finally to find_run_plain.
 */
#include "library/byte_scan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define NIMBREL_X86_VECTORS 1
#endif

namespace nimbrel {

bool ByteChoice::add(unsigned char byte)
{
    // A byte already present is accepted again without using a place; a new byte is refused once
    // four are held.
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
    // An empty choice matches every byte.
    return count == 0;
}

const char* find_run_plain(const char* from, const char* last, const ByteChoice* choices, int count)
{
    for (const char* p = from; p <= last; ++p) {
        int j = 0;
        // Compares p[j] with choice j and stops at the first one that fails.
        while (j < count && choices[j].has(static_cast<unsigned char>(p[j])))
            ++j;
        if (j == count)
            return p;
    }
    return nullptr;
}

#ifdef NIMBREL_X86_VECTORS

namespace {

constexpr int MAX_RUN = 4;

// The positions of a 16-byte block whose bytes are one of `choice`, one byte each.
inline __m128i matches16(__m128i block, const __m128i* choice, int count)
{
    if (count == 0)
        return _mm_set1_epi8(-1);
    __m128i hit = _mm_cmpeq_epi8(block, choice[0]);
    for (int i = 1; i < count; ++i)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, choice[i]));
    return hit;
}

const char* find_run_sse2(const char* p, const char* last, const ByteChoice* choices, int count)
{
    // Room for MAX_RUN choices of four bytes each, so count may be at most four.
    __m128i wanted[MAX_RUN][4];
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < choices[j].count; ++i)
            wanted[j][i] = _mm_set1_epi8(static_cast<char>(choices[j].bytes[i]));
    // Each step reads p[0 .. 15 + count - 1], all within [p, last + count - 1].
    while (last - p >= 15) {
        // Starts as all positions and keeps only those where every offset j matches its choice.
        __m128i hit = _mm_set1_epi8(-1);
        for (int j = 0; j < count; ++j)
            hit = _mm_and_si128(hit, matches16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)),
                                               wanted[j], choices[j].count));
        // The lowest set bit is the earliest matching position in the block.
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
            return p + __builtin_ctz(mask);
        p += 16;
    }
    return find_run_plain(p, last, choices, count);
}

// Two single bytes, the text search's case: the tests stay in registers.
__attribute__((target("avx2"))) const char* find_byte_pair_avx2(const char* p, const char* last,
                                                                const ByteChoice* choices)
{
    const __m256i a = _mm256_set1_epi8(static_cast<char>(choices[0].bytes[0]));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(choices[1].bytes[0]));
    // Covers 64 starting positions per step: loads at p and p + 32 test the first byte, and loads
    // one byte later test the second, reaching p + 64 at most.
    while (last - p >= 63) {
        const auto* q = reinterpret_cast<const __m256i*>(p);
        const auto* r = reinterpret_cast<const __m256i*>(p + 1);
        const __m256i hit0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q), a),
                                              _mm256_cmpeq_epi8(_mm256_loadu_si256(r), b));
        const __m256i hit1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q + 1), a),
                                              _mm256_cmpeq_epi8(_mm256_loadu_si256(r + 1), b));
        const __m256i any = _mm256_or_si256(hit0, hit1);
        if (!_mm256_testz_si256(any, any)) {
            // hit0 covers the first 32 positions, so it is checked first to return the earliest
            // match.
            if (const auto low = static_cast<unsigned>(_mm256_movemask_epi8(hit0)))
                return p + __builtin_ctz(low);
            return p + 32 + __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(hit1)));
        }
        p += 64;
    }
    return find_run_sse2(p, last, choices, 2);
}

// Runs of `count` choices of at most `width` bytes each (or any byte), every test in registers:
// the pinyin search's choices are mostly a letter or MULTI.
template <int count, int width>
__attribute__((target("avx2"))) const char* find_run_avx2(const char* p, const char* last,
                                                          const ByteChoice* choices)
{
    __m256i wanted[count][width];
    __m256i any[count];
    for (int j = 0; j < count; ++j) {
        const ByteChoice& choice = choices[j];
        // Unused places repeat a byte of the choice, so they add no match.
        for (int i = 0; i < width; ++i)
            wanted[j][i] = _mm256_set1_epi8(static_cast<char>(choice.bytes[i < choice.count ? i : 0]));
        any[j] = _mm256_set1_epi8(choice.count == 0 ? -1 : 0);
    }
    while (last - p >= 31) {
        __m256i hit = _mm256_set1_epi8(-1);
        for (int j = 0; j < count; ++j) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
            __m256i fits = any[j];
            for (int i = 0; i < width; ++i)
                fits = _mm256_or_si256(fits, _mm256_cmpeq_epi8(block, wanted[j][i]));
            hit = _mm256_and_si256(hit, fits);
        }
        if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
            return p + __builtin_ctz(mask);
        p += 32;
    }
    return find_run_sse2(p, last, choices, count);
}

__attribute__((target("avx2"))) const char* find_run_avx2(const char* p, const char* last,
                                                          const ByteChoice* choices, int count)
{
    if (count == 2 && choices[0].count == 1 && choices[1].count == 1)
        return find_byte_pair_avx2(p, last, choices);
    // Choices of at most two bytes use the width-2 kernels, which make two comparisons per choice
    // instead of four. The table is indexed by count - 1, so count runs from 1 to 4.
    bool small = true;
    for (int j = 0; j < count; ++j)
        small = small && choices[j].count <= 2;
    using Kernel = const char* (*)(const char*, const char*, const ByteChoice*);
    static constexpr Kernel SMALL[] = {find_run_avx2<1, 2>, find_run_avx2<2, 2>, find_run_avx2<3, 2>,
                                       find_run_avx2<4, 2>};
    static constexpr Kernel GENERAL[] = {find_run_avx2<1, 4>, find_run_avx2<2, 4>, find_run_avx2<3, 4>,
                                         find_run_avx2<4, 4>};
    return (small ? SMALL : GENERAL)[count - 1](p, last, choices);
}

bool has_avx2()
{
    // The CPU check runs once, on the first call, and its result is kept.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace

const char* find_run(const char* from, const char* last, const ByteChoice* choices, int count)
{
    // An empty range finds nothing, before any kernel reads memory.
    if (last < from)
        return nullptr;
    return has_avx2() ? find_run_avx2(from, last, choices, count) : find_run_sse2(from, last, choices, count);
}

#else

const char* find_run(const char* from, const char* last, const ByteChoice* choices, int count)
{
    return find_run_plain(from, last, choices, count);
}

#endif

}  // namespace nimbrel
