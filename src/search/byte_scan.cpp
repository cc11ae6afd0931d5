#include "search/byte_scan.h"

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

const char* find_run_plain(const char* from, const char* last, const ByteChoice* choices, int count)
{
    for (const char* p = from; p <= last; ++p) {
        int j = 0;
        while (j < count && choices[j].has(static_cast<unsigned char>(p[j])))
            ++j;
        if (j == count)
            return p;
    }
    return nullptr;
}

namespace {

// mark_texts_with_pair, with `scan(p, last)` finding the pair's next place.
template <typename Scan>
__attribute__((always_inline)) inline void mark_each_text(const std::string_view* texts, std::size_t count,
                                                          char* marks, const PairSearch& search, const Scan& scan)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = texts[i];
        if (marks[i] || text.size() < search.length)
            continue;
        const char* const last = text.data() + (text.size() - search.length) + search.anchor;
        for (const char* p = text.data() + search.anchor; (p = scan(p, last)) != nullptr; ++p)
            if (search.confirm(p - search.anchor, search.context)) {
                marks[i] = 1;
                break;
            }
    }
}

// mark_texts_with_pair through find_run, one text at a time.
void mark_texts_plain(const std::string_view* texts, std::size_t count, char* marks, const PairSearch& search)
{
    mark_each_text(texts, count, marks, search, [&search](const char* p, const char* last) {
        return find_pair(p, last, search.first, search.second);
    });
}

}  // namespace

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
    __m128i wanted[MAX_RUN][4];
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < choices[j].count; ++i)
            wanted[j][i] = _mm_set1_epi8(static_cast<char>(choices[j].bytes[i]));
    // Each step reads p[0 .. 15 + count - 1], all within [p, last + count - 1].
    while (last - p >= 15) {
        __m128i hit = _mm_set1_epi8(-1);
        for (int j = 0; j < count; ++j)
            hit = _mm_and_si128(hit, matches16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)),
                                               wanted[j], choices[j].count));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
            return p + __builtin_ctz(mask);
        p += 16;
    }
    return find_run_plain(p, last, choices, count);
}

// A choice the pair scan takes in one test, (byte | mask) == value: a single byte (mask 0), or
// a letter in either case (mask 0x20).
struct FoldedByte {
    char value = 0;
    char mask = 0;
};

bool folded_byte(const ByteChoice& choice, FoldedByte& out)
{
    if (choice.count == 1) {
        out = {static_cast<char>(choice.bytes[0]), 0};
        return true;
    }
    const unsigned char lower = choice.bytes[0] | 0x20;
    if (choice.count == 2 && (choice.bytes[0] ^ choice.bytes[1]) == 0x20 && lower >= 'a' && lower <= 'z') {
        out = {static_cast<char>(lower), 0x20};
        return true;
    }
    return false;
}

// The end of a scan 32 positions a step, `hits(at)` giving the matches among at[0 .. 31] one bit
// each: whole steps from `p` while they fit, then one step that ends at `last`, over positions
// already passed (none of which matched), when the range from `from` is that long. Otherwise
// `scanned` is false and the positions from the one returned are left to the caller.
template <typename Hits>
__attribute__((target("avx2"), always_inline)) inline const char* finish_scan(const char* from, const char* p,
                                                                             const char* last, const Hits& hits,
                                                                             bool& scanned)
{
    scanned = true;
    while (last - p >= 31) {
        if (const unsigned mask = hits(p))
            return p + __builtin_ctz(mask);
        p += 32;
    }
    if (p > last)
        return nullptr;
    if (p - from >= 32 - (last - p + 1)) {
        const char* start = last - 31;
        const unsigned mask = hits(start);
        return mask ? start + __builtin_ctz(mask) : nullptr;
    }
    scanned = false;
    return p;
}

// Two single bytes or letters in either case, the text search's case: the tests stay in
// registers.
struct PairVectors {
    __m256i first;
    __m256i second;
    __m256i fold_first;
    __m256i fold_second;
};

__attribute__((target("avx2"))) inline PairVectors pair_vectors(const FoldedByte* folded)
{
    return {_mm256_set1_epi8(folded[0].value), _mm256_set1_epi8(folded[1].value),
            _mm256_set1_epi8(folded[0].mask), _mm256_set1_epi8(folded[1].mask)};
}

// The positions p of p[0 .. 31] where the pair starts (one bit each); reads p[0 .. 32].
__attribute__((target("avx2"), always_inline)) inline __m256i pair_hits(const char* p, const PairVectors& v)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(first, v.fold_first), v.first),
                            _mm256_cmpeq_epi8(_mm256_or_si256(second, v.fold_second), v.second));
}

__attribute__((target("avx2"))) inline const char* scan_pair_avx2(const char* const from, const char* last,
                                                                  const ByteChoice* choices, const PairVectors& v)
{
    const char* p = from;
    while (last - p >= 63) {
        const __m256i hit0 = pair_hits(p, v);
        const __m256i hit1 = pair_hits(p + 32, v);
        const __m256i any = _mm256_or_si256(hit0, hit1);
        if (!_mm256_testz_si256(any, any)) {
            if (const auto low = static_cast<unsigned>(_mm256_movemask_epi8(hit0)))
                return p + __builtin_ctz(low);
            return p + 32 + __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(hit1)));
        }
        p += 64;
    }
    const auto hits = [&v](const char* at) __attribute__((target("avx2"))) {
        return static_cast<unsigned>(_mm256_movemask_epi8(pair_hits(at, v)));
    };
    bool scanned = false;
    const char* found = finish_scan(from, p, last, hits, scanned);
    return scanned ? found : find_run_sse2(found, last, choices, 2);
}

__attribute__((target("avx2"))) const char* find_byte_pair_avx2(const char* const from, const char* last,
                                                                const ByteChoice* choices,
                                                                const FoldedByte* folded)
{
    return scan_pair_avx2(from, last, choices, pair_vectors(folded));
}

__attribute__((target("avx2"))) void mark_texts_avx2(const std::string_view* texts, std::size_t count, char* marks,
                                                     const PairSearch& search, const FoldedByte* folded)
{
    const PairVectors v = pair_vectors(folded);
    const ByteChoice choices[2] = {search.first, search.second};
    mark_each_text(texts, count, marks, search,
                   [&v, &choices](const char* p, const char* last) __attribute__((target("avx2"))) {
                       return scan_pair_avx2(p, last, choices, v);
                   });
}

// Runs of `count` choices of at most `width` bytes each (or any byte), every test in registers:
// the pinyin search's choices are mostly a letter or MULTI.
template <int count, int width>
__attribute__((target("avx2"))) const char* find_run_avx2(const char* const from, const char* last,
                                                          const ByteChoice* choices)
{
    const char* p = from;
    __m256i wanted[count][width];
    __m256i any[count];
    for (int j = 0; j < count; ++j) {
        const ByteChoice& choice = choices[j];
        // Unused places repeat a byte of the choice, so they add no match.
        for (int i = 0; i < width; ++i)
            wanted[j][i] = _mm256_set1_epi8(static_cast<char>(choice.bytes[i < choice.count ? i : 0]));
        any[j] = _mm256_set1_epi8(choice.count == 0 ? -1 : 0);
    }
    // The positions of p[0 .. 31] where a run starts, one bit each.
    const auto hits = [&wanted, &any](const char* p) __attribute__((target("avx2"))) {
        __m256i hit = _mm256_set1_epi8(-1);
        for (int j = 0; j < count; ++j) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
            __m256i fits = any[j];
            for (int i = 0; i < width; ++i)
                fits = _mm256_or_si256(fits, _mm256_cmpeq_epi8(block, wanted[j][i]));
            hit = _mm256_and_si256(hit, fits);
        }
        return static_cast<unsigned>(_mm256_movemask_epi8(hit));
    };
    bool scanned = false;
    const char* found = finish_scan(from, p, last, hits, scanned);
    return scanned ? found : find_run_sse2(found, last, choices, count);
}

__attribute__((target("avx2"))) const char* find_run_avx2(const char* p, const char* last,
                                                          const ByteChoice* choices, int count)
{
    FoldedByte folded[2];
    if (count == 2 && folded_byte(choices[0], folded[0]) && folded_byte(choices[1], folded[1]))
        return find_byte_pair_avx2(p, last, choices, folded);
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
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace

const char* find_run(const char* from, const char* last, const ByteChoice* choices, int count)
{
    if (last < from)
        return nullptr;
    return has_avx2() ? find_run_avx2(from, last, choices, count) : find_run_sse2(from, last, choices, count);
}

void mark_texts_with_pair(const std::string_view* texts, std::size_t count, char* marks, const PairSearch& search)
{
    FoldedByte folded[2];
    if (has_avx2() && folded_byte(search.first, folded[0]) && folded_byte(search.second, folded[1]))
        mark_texts_avx2(texts, count, marks, search, folded);
    else
        mark_texts_plain(texts, count, marks, search);
}

#else

const char* find_run(const char* from, const char* last, const ByteChoice* choices, int count)
{
    return find_run_plain(from, last, choices, count);
}

void mark_texts_with_pair(const std::string_view* texts, std::size_t count, char* marks, const PairSearch& search)
{
    mark_texts_plain(texts, count, marks, search);
}

#endif

}  // namespace nimbrel
