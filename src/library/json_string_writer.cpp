#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "library/json_cursor.h"
#include "library/json_string_paths.h"
#include "library/json_writer.h"

#ifdef NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define NIMBREL_JSON_X86 1
#endif

namespace nimbrel {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

bool has_zero_byte(std::uint64_t x)
{
    return ((x - ONES) & ~x & HIGH_BITS) != 0;
}

// Whether any of the eight bytes is a control character, '"' or '\\' (bytes from 0x80 up are not).
bool has_escaped_byte(std::uint64_t word)
{
    const std::uint64_t below_space = (word - ONES * 0x20) & ~word & HIGH_BITS;
    return below_space != 0 || has_zero_byte(word ^ (ONES * '"')) || has_zero_byte(word ^ (ONES * '\\'));
}

// How each byte that cannot stand in a JSON string as itself is written: the control characters,
// '"' (0x22) and '\\' (0x5C), the highest. Eight bytes an entry, so that one store writes any of
// them; the last byte is the length of the escape.
constexpr std::size_t ESCAPE_TABLE_SIZE = '\\' + 1;
struct Escape {
    char text[7];
    unsigned char size;  // 0: the byte stands as itself
};
constexpr std::array<Escape, ESCAPE_TABLE_SIZE> ESCAPES = [] {
    std::array<Escape, ESCAPE_TABLE_SIZE> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = {{'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0xF], 0}, 6};
    const std::pair<char, char> short_forms[] = {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                                                 {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
    for (const auto& [c, letter] : short_forms)
        table[static_cast<std::size_t>(c)] = {{'\\', letter, 0, 0, 0, 0, 0}, 2};
    return table;
}();
static_assert(sizeof(Escape) == 8);

bool is_escaped(unsigned char c)
{
    return c < ESCAPE_TABLE_SIZE && ESCAPES[c].size != 0;
}

// Room kept free beyond the bytes still to be copied: for the closing quote and for stores of a
// whole vector or a whole escape entry that reach past the bytes they mean.
constexpr std::size_t SLACK = 40;
// The most an escape adds beyond the byte it stands for.
constexpr std::size_t ESCAPE_GROWTH = 5;

// Writes the escape of `c` at `at`, making room first if the rest of the text (`left` bytes after
// `c`) might then not fit.
char* write_escape(JsonCursor& cursor, char* at, unsigned char c, std::size_t left)
{
    if (static_cast<std::size_t>(cursor.end - at) < left + SLACK + ESCAPE_GROWTH) {
        cursor.at = at;
        cursor.need(left + left / 8 + SLACK + ESCAPE_GROWTH);
        at = cursor.at;
    }
    std::memcpy(at, &ESCAPES[c], sizeof(Escape));
    return at + ESCAPES[c].size;
}

// Copies and escapes [p, stop) one byte at a time; the text goes on to `end`.
char* write_bytes(JsonCursor& cursor, char* at, const unsigned char* p, const unsigned char* const stop,
                  const unsigned char* const end)
{
    while (p < stop) {
        const unsigned char c = *p++;
        if (is_escaped(c))
            at = write_escape(cursor, at, c, static_cast<std::size_t>(end - p));
        else
            *at++ = static_cast<char>(c);
    }
    return at;
}

// Writes the escaped text of valid UTF-8 between quotes, copying eight bytes a step in plain code
// and looking at them one by one only where a step holds a byte to escape.
void write_valid_portable(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    cursor.need(text.size() + SLACK);
    char* at = cursor.at;
    *at++ = '"';
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (has_escaped_byte(word)) {
            at = write_bytes(cursor, at, p, p + 8, end);
        } else {
            std::memcpy(at, &word, 8);
            at += 8;
        }
        p += 8;
    }
    at = write_bytes(cursor, at, p, end, end);
    *at++ = '"';
    cursor.at = at;
}

#ifdef NIMBREL_JSON_X86
// Where the bytes of eight, some of them escaped, go when each escape is widened to two: for
// each of the 256 choices of escaped bytes, the source of each byte of the result, 8 standing
// for a backslash.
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
            table.sources[m][j++] = 0x80;  // a zero byte, past the text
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

// Picks the last `count` (1 to 15) of sixteen bytes, moved to the front.
alignas(16) constexpr unsigned char TAIL_SHUFFLE[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                        11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,
                                                        6,  7,  8,  9,  10, 11, 12, 13, 14, 15};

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

// With AVX-512 (VBMI2 and BMI2), sixty-four bytes a step: each byte is paired with a backslash
// in front of it, and the backslashes of bytes that need none are squeezed out, a compress for
// each half. A masked load takes the last bytes (and all of a short string) without reading past
// the text. The first `count` bytes are written; false if one of them needs the six-byte \u00XX
// form, which the caller then writes itself.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"))) inline bool
write_compressed(char*& at, const unsigned char* p, unsigned count)
{
    const __mmask64 valid = count == 64 ? ~__mmask64(0) : (__mmask64(1) << count) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(valid, p);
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

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"))) void
write_valid_avx512(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // Each step may write 128 bytes for its 64.
    constexpr std::size_t STEP_SLACK = SLACK + 128;
    cursor.need(text.size() + STEP_SLACK);
    char* at = cursor.at;
    *at++ = '"';
    while (p < end) {
        const auto left = static_cast<std::size_t>(end - p);
        if (static_cast<std::size_t>(cursor.end - at) < left + STEP_SLACK) {
            cursor.at = at;
            cursor.need(left * 9 / 8 + STEP_SLACK);
            at = cursor.at;
        }
        const unsigned count = left < 64 ? static_cast<unsigned>(left) : 64;
        if (!write_compressed(at, p, count))
            at = write_bytes(cursor, at, p, p + count, end);
        p += count;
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
#endif

// Writes text that is not valid UTF-8, each byte that starts no valid sequence as U+FFFD.
void write_repaired(JsonCursor& cursor, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // At most six bytes for each one: the longest escape.
    cursor.need(6 * text.size() + SLACK);
    char* at = cursor.at;
    *at++ = '"';
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (is_escaped(c)) {
                std::memcpy(at, &ESCAPES[c], sizeof(Escape));
                at += ESCAPES[c].size;
            } else {
                *at++ = static_cast<char>(c);
            }
            ++p;
        } else if (const std::size_t length = utf8_sequence_length(p, end)) {
            std::memcpy(at, p, length);
            at += length;
            p += length;
        } else {
            std::memcpy(at, REPLACEMENT_CHARACTER.data(), REPLACEMENT_CHARACTER.size());
            at += REPLACEMENT_CHARACTER.size();
            ++p;
        }
    }
    *at++ = '"';
    cursor.at = at;
}

#ifdef NIMBREL_HAVE_SIMDJSON
// Whether the text is ASCII and short enough that a check of its own costs more than this one.
bool is_short_ascii(std::string_view text)
{
    constexpr std::size_t SHORT = 48;
    if (text.size() > SHORT)
        return false;
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        bits |= word;
    }
    for (; at < text.size(); ++at)
        bits |= static_cast<unsigned char>(text[at]);
    return (bits & HIGH_BITS) == 0;
}
#endif

// Whether the text is valid UTF-8, by the quickest check for its length.
bool is_valid_text(std::string_view text)
{
#ifdef NIMBREL_HAVE_SIMDJSON
    // simdjson checks UTF-8 with the widest vectors the processor has, chosen as it runs; a
    // short ASCII string (a key, an id, a date) is settled before the call.
    return is_short_ascii(text) || simdjson::validate_utf8(text.data(), text.size());
#else
    return is_valid_utf8(text);
#endif
}

using WriteValid = void (*)(JsonCursor& cursor, std::string_view text);

void write_string(JsonCursor& cursor, std::string_view text, WriteValid write_valid)
{
    if (is_valid_text(text))
        write_valid(cursor, text);
    else
        write_repaired(cursor, text);
}

WriteValid fastest_write_valid()
{
#ifdef NIMBREL_JSON_X86
    if (has_avx512_compress())
        return write_valid_avx512;
    if (has_ssse3())
        return write_valid_ssse3;
#endif
    return write_valid_portable;
}

}  // namespace

void write_json_string(JsonCursor& cursor, std::string_view text)
{
    static const WriteValid fastest = fastest_write_valid();
    write_string(cursor, text, fastest);
}

void append_json_string(std::string& out, std::string_view text)
{
    JsonCursor cursor(out);
    write_json_string(cursor, text);
}

void append_json_string_portable(std::string& out, std::string_view text)
{
    JsonCursor cursor(out);
    if (is_valid_utf8(text))
        write_valid_portable(cursor, text);
    else
        write_repaired(cursor, text);
}

std::vector<JsonStringPath> json_string_paths()
{
    std::vector<JsonStringPath> paths = {{"portable", append_json_string_portable}};
#ifdef NIMBREL_JSON_X86
    if (has_ssse3())
        paths.push_back({"SSSE3", [](std::string& out, std::string_view text) {
                             JsonCursor cursor(out);
                             write_string(cursor, text, write_valid_ssse3);
                         }});
    if (has_avx512_compress())
        paths.push_back({"AVX-512", [](std::string& out, std::string_view text) {
                             JsonCursor cursor(out);
                             write_string(cursor, text, write_valid_avx512);
                         }});
#endif
    return paths;
}

}  // namespace nimbrel
