#include <cstdint>
#include <string>
#include <vector>

#include <simdjson.h>

#include "base/big_buffer.h"
#include "base/exception_description.h"
#include "json/json_reader_paths.h"

// simdjson's DOM parser picks the best kernel for the processor it runs on (AVX2, SSE4.2 or
// plain code); its On-Demand parser would be fixed at compile time to the baseline's plain code.
// The parsed tape is then walked once into Nimbrel's ordered values.
namespace nimbrel::json_reader {

namespace {

namespace dom = simdjson::dom;

void enter(int depth)
{
    if (depth >= JSON_MAX_DEPTH)
        throw Error("Not valid JSON: nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels");
}

// Builds the ordered values from the parsed tape in two walks. The first makes every string, so
// that the characters of the long ones lie one after another on the heap, as in the text, and
// not between the small blocks of the objects around them; a reader that goes through them all
// (such as a search of every text) then reads memory in order. The second makes the values
// around them.
class Builder {
public:
    OrderedJson operator()(dom::element root)
    {
        collect(root, 0);
        _next = 0;
        return build(root, 0);
    }

private:
    void collect(dom::element element, int depth)
    {
        switch (element.type()) {
        case dom::element_type::OBJECT:
            enter(depth);
            for (const dom::key_value_pair field : dom::object(element))
                collect(field.value, depth + 1);
            break;
        case dom::element_type::ARRAY:
            enter(depth);
            for (const dom::element item : dom::array(element))
                collect(item, depth + 1);
            break;
        case dom::element_type::STRING:
            _strings.emplace_back(std::string_view(element));
            break;
        default:
            break;
        }
    }

    OrderedJson build_object(dom::object members, int depth)
    {
        OrderedJson result = OrderedJson::object();
        auto& map = result.get_ref<OrderedJson::object_t&>();
        map.reserve(members.size());
        for (const dom::key_value_pair field : members) {
            OrderedJson member = build(field.value, depth);
            // Objects are small; a repeated key keeps its first place and takes the last value.
            auto it = map.begin();
            while (it != map.end() && it->first != field.key)
                ++it;
            if (it != map.end())
                it->second = std::move(member);
            else
                map.emplace_back(std::string(field.key), std::move(member));
        }
        map.shrink_to_fit();
        return result;
    }

    OrderedJson build_array(dom::array elements, int depth)
    {
        OrderedJson result = OrderedJson::array();
        auto& list = result.get_ref<OrderedJson::array_t&>();
        list.reserve(elements.size());
        for (const dom::element element : elements)
            list.push_back(build(element, depth));
        return result;
    }

    OrderedJson build(dom::element element, int depth)
    {
        switch (element.type()) {
        case dom::element_type::OBJECT:
            return build_object(dom::object(element), depth + 1);
        case dom::element_type::ARRAY:
            return build_array(dom::array(element), depth + 1);
        case dom::element_type::STRING:
            // Moved in: the characters stay where the first walk put them.
            return OrderedJson(std::move(_strings[_next++]));
        case dom::element_type::INT64: {
            // As the portable reader: integers from 0 up are unsigned.
            const std::int64_t value = std::int64_t(element);
            return value >= 0 ? OrderedJson(std::uint64_t(value)) : OrderedJson(value);
        }
        case dom::element_type::UINT64:
            return OrderedJson(std::uint64_t(element));
        case dom::element_type::DOUBLE:
            return OrderedJson(double(element));
        case dom::element_type::BOOL:
            return OrderedJson(bool(element));
        case dom::element_type::NULL_VALUE:
            break;
        }
        return OrderedJson();
    }

    std::vector<std::string> _strings;
    std::size_t _next = 0;
};

// simdjson copies every string of the document into one buffer as long as the text, on fresh
// memory that the kernel hands out page by page as it is first written; on a virtual machine
// those faults were most of a load. When this simdjson lets the document be allocated ahead
// (its members are reachable, if not documented), the buffer and the tape are allocated here and
// asked to use big pages. The document is then large enough, so parse() keeps it as it is.
template <typename Parser>
auto allocate_document(Parser& parser, std::size_t size, int)
    -> decltype(parser.doc.allocate(size), parser.doc.string_buf.get(), parser.doc.tape.get(), simdjson::error_code())
{
    const simdjson::error_code error = parser.doc.allocate(size);
    if (error != simdjson::SUCCESS)
        return error;
    // The tape holds one 8-byte entry per value and the string buffer 5/3 of the text at most,
    // as simdjson sizes them.
    prefer_big_pages(parser.doc.string_buf.get(), size + size / 3 * 2);
    prefer_big_pages(parser.doc.tape.get(), size * sizeof(std::uint64_t));
    return simdjson::SUCCESS;
}

// Any other simdjson allocates the document itself, during the parse.
template <typename Parser>
simdjson::error_code allocate_document(Parser&, std::size_t, long)
{
    return simdjson::SUCCESS;
}

}  // namespace

OrderedJson parse_fast(std::string_view text, bool padded)
{
    static_assert(JSON_READ_PADDING >= simdjson::SIMDJSON_PADDING);
    refuse_byte_order_mark(text);
    // The parser, its string buffer and its tape last only for this call: their memory (a few
    // times the text) is not kept once the value is built.
    dom::parser parser;
    dom::element root;
    if (parser.allocate(text.size(), JSON_MAX_DEPTH + 8) == simdjson::SUCCESS
        && allocate_document(parser, text.size(), 0) == simdjson::SUCCESS
        && parser.parse(text.data(), text.size(), !padded).get(root) == simdjson::SUCCESS)
        return Builder()(root);
    // Refused (or beyond simdjson: integers past 64 bits, whose digits it does not keep): the
    // portable reader takes it, with its own message for a fault.
    return parse_portable(text);
}

}  // namespace nimbrel::json_reader
