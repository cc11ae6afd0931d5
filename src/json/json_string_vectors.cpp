#include "json/json_string_steps.h"

#ifdef NIMBREL_JSON_X86

#include <immintrin.h>

#include <cstdint>

// What the widest path needs beyond SSE2; has_avx512_compress checks for the same.
#define NIMBREL_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace nimbrel::json_steps {

namespace {

// How eight bytes, some of them escaped, spread out when each escape becomes two bytes: for each
// of the 256 choices of escaped bytes, where each byte of the result comes from in a vector of
// the eight bytes followed by eight backslashes.
struct Widening {
    std::array<std::array<unsigned char, 16>, 256> sources{};
    std::array<unsigned char, 256> added{};  // the number of backslashes put in
};
constexpr Widening WIDENING = [] {
    Widening table{};
    for (unsigned m = 0; m < 256; ++m) {
        std::size_t j = 0;
        for (unsigned char i = 0; i < 8; ++i) {
            if (m & (1u << i)) {
                table.sources[m][j++] = 8;
                ++table.added[m];
            }
            table.sources[m][j++] = i;
        }
        while (j < 16)
            table.sources[m][j++] = 0x80;  // a zero byte, past the result
    }
    return table;
}();

// The letter of each two-character escape of a control character, by its value; 0 for those
// written as \u00XX.
alignas(16) constexpr unsigned char CONTROL_LETTERS[16] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r', 0, 0};

// Sixteen bytes a step, widened in place with byte shuffles: no branch on where the escapes
// fall, so the line breaks of ordinary text cost nothing to guess. The first `count` bytes are
// written; false if one of them needs the six-byte \u00XX form, which the caller then writes
// itself.
__attribute__((target("ssse3"))) inline bool write_widened(char*& at, __m128i bytes, unsigned count)
{
    const unsigned valid = (1u << count) - 1;
    const __m128i last_control = _mm_set1_epi8(0x1F);
    const __m128i backslashes = _mm_set1_epi8('\\');
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
    const __m128i special = _mm_or_si128(
        control, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, backslashes)));
    const __m128i letter = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(CONTROL_LETTERS)), bytes);
    const __m128i low_control =
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x0F)), _mm_set1_epi8(0x0F));
    const __m128i short_form = _mm_andnot_si128(_mm_cmpeq_epi8(letter, _mm_setzero_si128()), low_control);
    if (static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(short_form, control))) & valid)
        return false;
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special)) & valid;
    const __m128i letters = _mm_or_si128(_mm_and_si128(control, letter), _mm_andnot_si128(control, bytes));
    const unsigned low = mask & 0xFF;
    const unsigned high = mask >> 8;
    const __m128i first = _mm_shuffle_epi8(
        _mm_unpacklo_epi64(letters, backslashes),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(WIDENING.sources[low].data())));
    const __m128i second = _mm_shuffle_epi8(
        _mm_unpackhi_epi64(letters, backslashes),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(WIDENING.sources[high].data())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), first);
    const unsigned first_count = count < 8 ? count : 8;
    at += WIDENING.added[low] + first_count;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), second);
    at += WIDENING.added[high] + count - first_count;
    return true;
}

// The same four times over, a copy for each 16-byte lane.
alignas(64) constexpr std::array<unsigned char, 64> CONTROL_LETTERS_4 = [] {
    std::array<unsigned char, 64> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = CONTROL_LETTERS[i % 16];
    return table;
}();

// For each half of 64 bytes, the byte each of 64 places takes: byte 2i is a backslash (64, the
// first byte of the second source) and byte 2i + 1 the letter i of the half.
alignas(64) constexpr std::array<std::array<unsigned char, 64>, 2> PAIRING = [] {
    std::array<std::array<unsigned char, 64>, 2> table{};
    for (unsigned char half = 0; half < 2; ++half) {
        for (unsigned char i = 0; i < 32; ++i) {
            table[half][2 * i] = 64;
            table[half][2 * i + 1] = static_cast<unsigned char>(32 * half + i);
        }
    }
    return table;
}();

// Loaded from 16 - count on, moves the last `count` (1 to 15) of sixteen bytes to the front.
alignas(16) constexpr unsigned char TAIL_SHUFFLE[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                        11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,
                                                        6,  7,  8,  9,  10, 11, 12, 13, 14, 15};

// With AVX-512 (VBMI2 and BMI2), sixty-four bytes a step: each byte is paired with a backslash
// in front of it, and the backslashes of bytes that need none are squeezed out, a compress for
// each half. The first `count` bytes are written; false if one of them needs the six-byte \u00XX
// form, which the caller then writes itself.
NIMBREL_AVX512 inline bool
write_compressed(char*& at, __m512i bytes, unsigned count)
{
    const __mmask64 valid = count == 64 ? ~__mmask64(0) : (__mmask64(1) << count) - 1;
    const __mmask64 control = _mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(0x20));
    const __mmask64 low_control = _mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(0x10));
    const __m512i letter = _mm512_shuffle_epi8(_mm512_load_si512(CONTROL_LETTERS_4.data()), bytes);
    const __mmask64 short_form = low_control & _mm512_test_epi8_mask(letter, letter);
    if (control & ~short_form & valid)
        return false;
    const __mmask64 escaped = (control | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('"'))
                               | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\')))
                              & valid;
    const __m512i letters = _mm512_mask_blend_epi8(control, bytes, letter);
    const __m512i backslashes = _mm512_set1_epi8('\\');
    constexpr std::uint64_t BACKSLASH_PLACES = 0x5555555555555555ull;
    for (unsigned half = 0; half < 2; ++half) {
        const auto half_escaped = static_cast<std::uint32_t>(escaped >> (32 * half));
        const auto half_valid = static_cast<std::uint32_t>(valid >> (32 * half));
        const __m512i paired =
            _mm512_permutex2var_epi8(letters, _mm512_load_si512(PAIRING[half].data()), backslashes);
        const std::uint64_t keep =
            _pdep_u64(half_escaped, BACKSLASH_PLACES) | _pdep_u64(half_valid, ~BACKSLASH_PLACES);
        _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(keep, paired));
        at += static_cast<unsigned>(_mm_popcnt_u32(half_valid) + _mm_popcnt_u32(half_escaped));
        if (count <= 32)
            break;
    }
    return true;
}

// The UTF-8 check of Keiser and Lemire ("Validating UTF-8 in less than one instruction per
// byte"), 64 bytes a step: each byte is looked up with the one before it (three tables of 16,
// by the high and low half of the earlier byte and the high half of the later one), which
// finds every wrong pair; third and fourth bytes of a character are matched against the lead
// two and three bytes back. Bits stay set in the result where the text is not UTF-8.
constexpr unsigned char TOO_SHORT = 1 << 0;   // a lead byte or ASCII, then a lead byte or ASCII
constexpr unsigned char TOO_LONG = 1 << 1;    // ASCII, then a continuation
constexpr unsigned char OVERLONG_3 = 1 << 2;  // E0, then 80-9F
constexpr unsigned char TOO_LARGE = 1 << 3;   // F4 then 90-BF, or F5-FF then 90-BF
constexpr unsigned char SURROGATE = 1 << 4;   // ED, then A0-BF
constexpr unsigned char OVERLONG_2 = 1 << 5;  // C0 or C1, then a continuation
constexpr unsigned char TOO_LARGE_1000 = 1 << 6;  // F5-FF, then 80-8F
constexpr unsigned char OVERLONG_4 = 1 << 6;  // F0, then 80-8F
constexpr unsigned char TWO_CONTS = 1 << 7;   // a continuation, then a continuation
constexpr unsigned char CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;  // whatever the low half

constexpr std::array<unsigned char, 16> FIRST_HIGH = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,  // ASCII
    TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,                                      // continuations
    TOO_SHORT | OVERLONG_2,                                                          // C0-CF
    TOO_SHORT,                                                                       // D0-DF
    TOO_SHORT | OVERLONG_3 | SURROGATE,                                              // E0-EF
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4};                            // F0-FF
constexpr std::array<unsigned char, 16> FIRST_LOW = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // _0
    CARRY | OVERLONG_2,                            // _1
    CARRY, CARRY,                                  // _2, _3
    CARRY | TOO_LARGE,                             // _4
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,  // _D
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000};
constexpr std::array<unsigned char, 16> SECOND_HIGH = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,  // ASCII
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,            // 80-8F
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                               // 90-9F
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                                // A0-BF
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT};  // lead bytes

// A table of 16 four times over, a copy for each 16-byte lane.
constexpr std::array<unsigned char, 64> four_times(const std::array<unsigned char, 16>& table)
{
    std::array<unsigned char, 64> result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = table[i % 16];
    return result;
}
alignas(64) constexpr std::array<unsigned char, 64> FIRST_HIGH_4 = four_times(FIRST_HIGH);
alignas(64) constexpr std::array<unsigned char, 64> FIRST_LOW_4 = four_times(FIRST_LOW);
alignas(64) constexpr std::array<unsigned char, 64> SECOND_HIGH_4 = four_times(SECOND_HIGH);

// For `back` of 1 to 3, the places that take the bytes `back` earlier: the last ones of the step
// before (64 and up) for the first `back` places.
constexpr std::array<std::array<unsigned char, 64>, 3> EARLIER = [] {
    std::array<std::array<unsigned char, 64>, 3> table{};
    for (unsigned back = 1; back <= 3; ++back)
        for (unsigned i = 0; i < 64; ++i)
            table[back - 1][i] = static_cast<unsigned char>(i >= back ? i - back : 128 - back + i);
    return table;
}();

NIMBREL_AVX512 inline __m512i earlier_bytes(__m512i bytes, __m512i before, unsigned back)
{
    return _mm512_permutex2var_epi8(bytes, _mm512_loadu_si512(EARLIER[back - 1].data()), before);
}

NIMBREL_AVX512 inline __m512i lookup_by_half(const std::array<unsigned char, 64>& table, __m512i bytes, bool high)
{
    const __m512i half = high ? _mm512_srli_epi16(bytes, 4) : bytes;
    return _mm512_shuffle_epi8(_mm512_load_si512(table.data()), _mm512_and_si512(half, _mm512_set1_epi8(0x0F)));
}

NIMBREL_AVX512 inline __m512i utf8_errors(__m512i bytes, __m512i before)
{
    const __m512i previous = earlier_bytes(bytes, before, 1);
    const __m512i pairs = _mm512_and_si512(
        _mm512_and_si512(lookup_by_half(FIRST_HIGH_4, previous, true), lookup_by_half(FIRST_LOW_4, previous, false)),
        lookup_by_half(SECOND_HIGH_4, bytes, true));
    // Only E0-FF two bytes back and F0-FF three bytes back keep their high bit.
    const __m512i third = _mm512_subs_epu8(earlier_bytes(bytes, before, 2), _mm512_set1_epi8(char(0xE0 - 0x80)));
    const __m512i fourth = _mm512_subs_epu8(earlier_bytes(bytes, before, 3), _mm512_set1_epi8(char(0xF0 - 0x80)));
    const __m512i must_continue =
        _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(char(0x80)));
    return _mm512_xor_si512(must_continue, pairs);
}

}  // namespace

// Sixteen bytes a step; the last piece of a string of sixteen bytes or more is taken from its last
// sixteen, a shorter string goes byte by byte.
__attribute__((target("ssse3"))) void write_valid_ssse3(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // Each step may write 32 bytes for its 16.
    constexpr std::size_t STEP_SLACK = SLACK + 16;
    cursor.need(text.size() + STEP_SLACK);
    char* at = cursor.at;
    *at++ = '"';
    while (end - p >= 16) {
        if (static_cast<std::size_t>(cursor.end - at) < static_cast<std::size_t>(end - p) + STEP_SLACK) {
            cursor.at = at;
            cursor.need(static_cast<std::size_t>(end - p) * 9 / 8 + STEP_SLACK);
            at = cursor.at;
        }
        if (!write_widened(at, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16))
            at = write_bytes(cursor, at, p, p + 16, end);
        p += 16;
    }
    const auto left = static_cast<unsigned>(end - p);
    if (left != 0 && text.size() >= 16) {
        if (static_cast<std::size_t>(cursor.end - at) < left + STEP_SLACK) {
            cursor.at = at;
            cursor.need(left + STEP_SLACK);
            at = cursor.at;
        }
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        const __m128i bytes =
            _mm_shuffle_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(TAIL_SHUFFLE + 16 - left)));
        if (write_widened(at, bytes, left))
            p = end;
    }
    at = write_bytes(cursor, at, p, end, end);
    *at++ = '"';
    cursor.at = at;
}

// Checks and writes a string in one pass: the text is copied and escaped as if it were valid
// UTF-8, and written again with repairs if the check, run on the same steps, says it was not.
// A masked load takes the last bytes (and all of a short string) without reading past the text;
// the zero bytes after them end any character left open.
NIMBREL_AVX512 void
write_string_avx512(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // Each step may write 128 bytes for its 64.
    constexpr std::size_t STEP_SLACK = SLACK + 128;
    cursor.need(text.size() + STEP_SLACK);
    const std::size_t start = cursor.written();
    char* at = cursor.at;
    *at++ = '"';
    __m512i before = _mm512_setzero_si512();
    __m512i errors = _mm512_setzero_si512();
    while (p < end) {
        const auto left = static_cast<std::size_t>(end - p);
        if (static_cast<std::size_t>(cursor.end - at) < left + STEP_SLACK) {
            cursor.at = at;
            cursor.need(left * 9 / 8 + STEP_SLACK);
            at = cursor.at;
        }
        const unsigned count = left < 64 ? static_cast<unsigned>(left) : 64;
        const __m512i bytes = _mm512_maskz_loadu_epi8(count == 64 ? ~__mmask64(0) : (__mmask64(1) << count) - 1, p);
        errors = _mm512_or_si512(errors, utf8_errors(bytes, before));
        before = bytes;
        if (!write_compressed(at, bytes, count))
            at = write_bytes(cursor, at, p, p + count, end);
        p += count;
    }
    if (text.size() % 64 == 0)  // no zero bytes came after the last step
        errors = _mm512_or_si512(errors, utf8_errors(_mm512_setzero_si512(), before));
    if (_mm512_test_epi8_mask(errors, errors) != 0) {
        cursor.at = at;
        cursor.at -= cursor.written() - start;  // back to the string's opening quote
        write_repaired(cursor, text);
        return;
    }
    *at++ = '"';
    cursor.at = at;
}

bool has_avx512_compress()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
               && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")
               && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2")
               && __builtin_cpu_supports("popcnt");
    }();
    return has;
}

bool has_ssse3()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

}  // namespace nimbrel::json_steps

#endif
