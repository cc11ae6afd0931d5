// Feeds arbitrary bytes to the search's text scans and checks them against plain std::string
// searches: the first byte gives the needle's length, the rest is the needle and then the
// haystack. The vector kernels, the anchor choice and the A-Z folding must all give the same
// answers as a search of a lower-cased copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_text.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t needle_size = std::min<std::size_t>(1 + data[0] % 24, size - 1);
    const std::string needle_text(reinterpret_cast<const char*>(data) + 1, needle_size);
    const std::string haystack(reinterpret_cast<const char*>(data) + 1 + needle_size, size - 1 - needle_size);

    // Byte for byte.
    const nimbrel::Needle needle = nimbrel::prepare_needle(needle_text);
    require(nimbrel::contains_text(haystack, needle) == (haystack.find(needle_text) != std::string::npos));
    for (std::size_t from = 0; from <= haystack.size(); from += 1 + haystack.size() / 7)
        require(nimbrel::find_text(haystack, needle, from) == haystack.find(needle_text, from));

    // Folded, against the lower-cased copy it stands for.
    const bool ascii_case = nimbrel::lower_case_is_ascii(haystack);
    const std::string lower_haystack = nimbrel::lower_utf8(haystack);
    if (ascii_case)
        require(lower_haystack == ascii_lower(haystack));
    const std::string lower_needle = nimbrel::lower_utf8(needle_text);
    nimbrel::PairCounts counts;
    counts.count(haystack);
    const nimbrel::PairCounts* const anchors[] = {nullptr, &counts};
    for (const nimbrel::PairCounts* with : anchors) {
        const nimbrel::Needle folded = nimbrel::prepare_needle(lower_needle, with);
        const bool expected = lower_haystack.find(lower_needle) != std::string::npos;
        if (ascii_case)
            require(nimbrel::contains_folded(haystack, folded) == expected);
        require(nimbrel::contains_text(lower_haystack, folded) == expected);

        // The same through the batch marking, over the haystack cut into pieces.
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < haystack.size(); at += 1 + (at * 31 + haystack.size()) % 97)
            pieces.push_back(ascii_lower(haystack.substr(at, 1 + (at * 31 + haystack.size()) % 97)));
        std::vector<std::string_view> views(pieces.begin(), pieces.end());
        std::vector<char> marks(views.size(), 0);
        if (!views.empty()) {
            marks[0] = 1;  // marked already: left as it is
            nimbrel::mark_folded(views.data(), views.size(), marks.data(), folded);
        }
        for (std::size_t i = 0; i < views.size(); ++i)
            require((marks[i] != 0) == (i == 0 || nimbrel::contains_folded(views[i], folded)));
    }
    return 0;
}
