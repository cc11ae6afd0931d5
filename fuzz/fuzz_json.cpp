// Feeds arbitrary bytes to the JSON reader and checks what the store relies on: the fast and the
// portable reader take the same texts and give the same values; a value read is written back as
// text that reads as the same value, and writing that value again gives the same bytes. The same
// bytes, taken as one string, are written by every string path of the writer exactly as by the
// plain one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception_description.h"
#include "json/json.h"
#include "json/json_reader_paths.h"
#include "json/json_string_paths.h"

namespace {

using nimbrel::OrderedJson;

template <typename Read>
std::optional<OrderedJson> read(Read&& how)
{
    try {
        return how();
    } catch (const nimbrel::Error&) {
        return std::nullopt;
    }
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<nimbrel::JsonStringPath> paths = nimbrel::json_string_paths();
    std::string plain;
    nimbrel::append_json_string_portable(plain, text);
    for (const auto& path : paths) {
        std::string out = "[";  // written after text already there
        path.append(out, text);
        require(out.compare(1, std::string::npos, plain) == 0);
    }

    const auto portable = read([&] { return nimbrel::json_reader::parse_portable(text); });
    const auto parsed = read([&] { return nimbrel::parse_json(text); });
    // Followed by padding that is not zero, as the store's file buffer may be.
    std::string padded(text);
    padded.append(nimbrel::JSON_READ_PADDING, '"');
    const auto in_place = read([&] { return nimbrel::parse_json_padded(std::string_view(padded.data(), size)); });

    require(portable.has_value() == parsed.has_value());
    require(portable.has_value() == in_place.has_value());
    if (!portable)
        return 0;
    require(*portable == *parsed);
    require(*portable == *in_place);

    const std::string written = nimbrel::json_text(*portable);
    const auto again = read([&] { return nimbrel::parse_json(written); });
    require(again.has_value());
    require(*again == *portable);
    require(nimbrel::json_text(*again) == written);
    return 0;
}
