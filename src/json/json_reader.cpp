/*
 * Parses JSON text into OrderedJson through nlohmann's SAX events. The Builder keeps a stack of
 * pointers to the open containers and the slot of the last key, places each value at the root, at
 * the end of the open array or into that slot, and shrinks each container as it closes. parse_json
 * and parse_json_padded use the fast reader when NIMBREL_HAVE_SIMDJSON is defined and the portable
 * one otherwise.
 */
#include "json/json.h"

#include <vector>

#include "base/exception_description.h"
#include "json/json_reader_paths.h"

namespace nimbrel {

namespace {

using json_reader::shrink_container;

// Builds the value from nlohmann's SAX events; unlike its own DOM builder it sees each number's
// text, so integers beyond 64 bits need not become doubles.
class Builder {
public:
    using number_integer_t = OrderedJson::number_integer_t;
    using number_unsigned_t = OrderedJson::number_unsigned_t;
    using number_float_t = OrderedJson::number_float_t;
    using string_t = OrderedJson::string_t;
    using binary_t = OrderedJson::binary_t;

    OrderedJson root;
    std::string error;

    bool null() { return add(OrderedJson()); }
    bool boolean(bool value) { return add(OrderedJson(value)); }
    bool number_integer(number_integer_t value) { return add(OrderedJson(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(OrderedJson(value)); }
    bool number_float(number_float_t value, const string_t& text)
    {
        // An integer too large for 64 bits arrives here as a float; with no '.', 'e' or 'E' in its
        // text it is kept as raw digits, so 18446744073709551616 stays exact.
        if (text.find_first_of(".eE") == string_t::npos)
            return add(make_raw_number(text));
        return add(OrderedJson(value));
    }
    // Copied rather than moved: the parser's buffer grew by doubling, a copy holds no spare room.
    bool string(string_t& value) { return add(OrderedJson(string_t(value.data(), value.size()))); }
    // JSON text cannot produce binary values; returning false stops the parse.
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return open(OrderedJson::object()); }
    bool key(string_t& key)
    {
        // operator[] reuses the slot of a key already present, so a repeated key keeps its first
        // place and its later value overwrites the earlier one.
        _member = &(*_stack.back())[string_t(key.data(), key.size())];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(OrderedJson::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        error = e.what();
        return false;
    }

private:
    OrderedJson* place(OrderedJson&& value)
    {
        if (_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        OrderedJson& parent = *_stack.back();
        if (parent.is_array()) {
            parent.get_ref<OrderedJson::array_t&>().push_back(std::move(value));
            // The pointer stays valid while the child is open: later values go into the child, so
            // this array gets no push that could move its storage until the child closes.
            return &parent.get_ref<OrderedJson::array_t&>().back();
        }
        *_member = std::move(value);
        return _member;
    }
    bool add(OrderedJson&& value)
    {
        place(std::move(value));
        return true;
    }
    bool open(OrderedJson&& container)
    {
        // The stack holds the open containers, so the 1001st nested bracket is refused.
        if (static_cast<int>(_stack.size()) >= JSON_MAX_DEPTH) {
            error = "nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
            return false;
        }
        _stack.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        shrink_container(*_stack.back());
        _stack.pop_back();
        return true;
    }

    std::vector<OrderedJson*> _stack;
    OrderedJson* _member = nullptr;
};

}  // namespace

namespace json_reader {

void shrink_container(OrderedJson& container)
{
    if (container.is_object())
        container.get_ref<OrderedJson::object_t&>().shrink_to_fit();
    else if (container.is_array())
        container.get_ref<OrderedJson::array_t&>().shrink_to_fit();
}

void refuse_byte_order_mark(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        throw Error("JSON text begins with a byte-order mark");
}

OrderedJson parse_portable(std::string_view text)
{
    refuse_byte_order_mark(text);
    // nlohmann's parser takes a NUL byte for the end of the text and would ignore what follows;
    // JSON has no place for one outside an escape.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw Error("Not valid JSON: a NUL byte at offset " + std::to_string(nul));
    Builder builder;
    // The final true makes sax_parse require the input to end after the value, so any trailing
    // text is an error.
    const bool ok = OrderedJson::sax_parse(text.begin(), text.end(), &builder,
                                           OrderedJson::input_format_t::json, true);
    if (!ok)
        throw Error("Not valid JSON: " + builder.error);
    return std::move(builder.root);
}

}  // namespace json_reader

OrderedJson parse_json(std::string_view text)
{
#ifdef NIMBREL_HAVE_SIMDJSON
    // false says that no padding is promised, so the fast reader may copy the text first.
    return json_reader::parse_fast(text, false);
#else
    return json_reader::parse_portable(text);
#endif
}

OrderedJson parse_json_padded(std::string_view text)
{
#ifdef NIMBREL_HAVE_SIMDJSON
    return json_reader::parse_fast(text, true);
#else
    return json_reader::parse_portable(text);
#endif
}

}  // namespace nimbrel
