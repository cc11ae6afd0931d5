/*
 * Finds a lower-cased needle in byte text. PairCounts tallies adjacent byte pairs from a sample of
 * the corpus. prepare_needle uses those tallies, or a fixed guess of how common each byte is when
 * nothing was counted, to pick the needle's rarest pair as its anchor. find_text and mark_folded
 * jump between places of that pair and confirm the whole needle there. mark_folded also accepts
 * A-Z in the haystack for a-z in the needle.
 */
#include "search/search_text.h"

#include <algorithm>
#include <cstring>

#include "search/byte_scan.h"

namespace nimbrel {

namespace {

// Blocks of 256 bytes out of every 4 KiB: enough to tell common pairs from rare ones.
constexpr std::size_t SAMPLE_BLOCK = 256;
constexpr std::size_t SAMPLE_STRIDE = 4096;

}  // namespace

void PairCounts::count(std::string_view text)
{
    start(text.size());
    add(text, false);
}

void PairCounts::start(std::size_t total)
{
    // There is one count per byte pair, 65536 in all, indexed by the first byte times 256 plus the
    // second.
    _counts.assign(1u << 16, 0);
    // A small text is counted whole.
    _stride = total < (std::size_t(1) << 20) ? SAMPLE_BLOCK : SAMPLE_STRIDE;
    _phase = 0;
}

void PairCounts::add(std::string_view text, bool fold)
{
    // add() called without start() counts the whole text.
    if (_counts.empty())
        start(0);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // The blocks lie at the same places of the texts added one after another as of one text.
    std::size_t at = 0;
    // Worked example: with phase 0 and stride 4096, a 5000-byte text counts the pairs starting at
    // 0-255 and 4096-4351, then leaves the phase at 904, so the first 3192 bytes of the next text
    // are skipped. A pair spanning two texts is never counted.
    while (at + 1 < text.size()) {
        const std::size_t in_stride = (_phase + at) % _stride;
        if (in_stride >= SAMPLE_BLOCK) {
            at += _stride - in_stride;
            continue;
        }
        // The end stops one byte short of the text's last byte, because each pair also reads p[i +
        // 1].
        const std::size_t end = std::min(text.size() - 1, at + (SAMPLE_BLOCK - in_stride));
        if (fold) {
            for (std::size_t i = at; i < end; ++i)
                ++_counts[fold_ascii(p[i]) << 8 | fold_ascii(p[i + 1])];
        } else {
            for (std::size_t i = at; i < end; ++i)
                ++_counts[p[i] << 8 | p[i + 1]];
        }
        at = end;
    }
    _phase = (_phase + text.size()) % _stride;
}

namespace {

// How common a byte is in mixed Chinese and English text, roughly.
int commonness(unsigned char c)
{
    static constexpr std::string_view LETTERS = "etaoinshrdlcumwfgypbvkjxqz";
    if (c == ' ' || c == '\n')
        return 1000;
    if (c >= 0xE0 && c <= 0xEF)
        return 700;  // lead byte of most CJK characters
    if (const std::size_t at = LETTERS.find(char(c)); at != std::string_view::npos)
        return 800 - 25 * int(at);
    if (c >= 0x80 && c <= 0xBF)
        return 150;  // continuation bytes spread over 64 values
    if (c >= '0' && c <= '9')
        return 300;
    return c < 0x80 ? 250 : 100;
}

}  // namespace

// The anchor is the pair with the lowest frequency, and ties go to the later pair. For example,
// without counts, "the" scores "th" at 775 × 625 = 484375 and "he" at 625 × 800 = 500000, so the
// anchor stays 0. A needle shorter than two bytes keeps anchor 0.
Needle prepare_needle(std::string_view text, const PairCounts* counts)
{
    Needle needle{text, 0};
    if (text.size() < 2)
        return needle;
    const bool counted = counts && !counts->empty();
    auto frequency = [&](std::size_t i) -> std::uint64_t {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        if (counted)
            return (*counts)(a, b);
        return std::uint64_t(commonness(a)) * std::uint64_t(commonness(b));
    };
    std::uint64_t best = frequency(0);
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (const std::uint64_t f = frequency(i); f <= best) {
            best = f;
            needle.anchor = i;
        }
    return needle;
}

std::size_t find_text(std::string_view haystack, const Needle& needle, std::size_t from)
{
    const std::size_t size = needle.text.size();
    // Checking size against haystack.size() - from, only once from is in range, keeps the sum from
    // overflowing.
    if (from > haystack.size() || size > haystack.size() - from)
        return std::string_view::npos;
    if (size == 0)
        return from;
    // p and last point at the anchor byte of the first and last possible match starts. For
    // example, with a 10-byte haystack, a 3-byte needle with anchor 1 and from 0, p is at 1 and
    // last is at 8.
    const char* p = haystack.data() + from + needle.anchor;
    const char* const last = haystack.data() + (haystack.size() - size) + needle.anchor;
    if (size == 1) {
        const void* hit = std::memchr(p, needle.text[0], static_cast<std::size_t>(last - p) + 1);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data())
                   : std::string_view::npos;
    }
    ByteChoice first;
    ByteChoice second;
    first.add(static_cast<unsigned char>(needle.text[needle.anchor]));
    second.add(static_cast<unsigned char>(needle.text[needle.anchor + 1]));
    // The pair's second byte is within the needle, so it is readable at every candidate.
    while ((p = find_pair(p, last, first, second)) != nullptr) {
        // Each place find_pair returns is confirmed by comparing the whole needle starting anchor
        // bytes earlier.
        if (std::memcmp(p - needle.anchor, needle.text.data(), size) == 0)
            return static_cast<std::size_t>(p - needle.anchor - haystack.data());
        ++p;
    }
    return std::string_view::npos;
}

bool contains_text(std::string_view haystack, const Needle& needle)
{
    return find_text(haystack, needle, 0) != std::string_view::npos;
}

namespace {

// The needle is lower-case, so a-z also accepts A-Z in the haystack, while other bytes match only
// themselves.
ByteChoice either_case(unsigned char c)
{
    ByteChoice choice;
    choice.add(c);
    if (c >= 'a' && c <= 'z')
        choice.add(static_cast<unsigned char>(c - ('a' - 'A')));
    return choice;
}

bool folded_equal(const char* start, const void* needle)
{
    const std::string_view& wanted = *static_cast<const std::string_view*>(needle);
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (fold_ascii(static_cast<unsigned char>(start[k])) != static_cast<unsigned char>(wanted[k]))
            return false;
    return true;
}

}  // namespace

void mark_folded(const std::string_view* texts, std::size_t count, char* marks, const Needle& needle)
{
    const std::string_view wanted = needle.text;
    if (wanted.size() >= 2) {
        PairSearch search;
        search.first = either_case(static_cast<unsigned char>(wanted[needle.anchor]));
        search.second = either_case(static_cast<unsigned char>(wanted[needle.anchor + 1]));
        search.anchor = needle.anchor;
        search.length = wanted.size();
        search.confirm = folded_equal;
        search.context = &wanted;
        mark_texts_with_pair(texts, count, marks, search);
        return;
    }
    // An empty needle marks every unmarked text. A one-byte needle marks the texts that hold it in
    // either case, and an empty text is skipped before its end pointer is formed.
    const ByteChoice only = either_case(wanted.empty() ? 0 : static_cast<unsigned char>(wanted[0]));
    for (std::size_t i = 0; i < count; ++i)
        if (!marks[i] && (wanted.empty() || (!texts[i].empty()
                                             && find_run(texts[i].data(), texts[i].data() + texts[i].size() - 1, &only, 1))))
            marks[i] = 1;
}

bool contains_folded(std::string_view haystack, const Needle& needle)
{
    char mark = 0;
    mark_folded(&haystack, 1, &mark, needle);
    return mark != 0;
}

}  // namespace nimbrel

