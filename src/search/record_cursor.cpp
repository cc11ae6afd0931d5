/*
 * Reads a record's name or content one character at a time for the pinyin search, looking up each
 * field's string once. fetch() warms memory a step a call: the member list, the member where the
 * field usually sits, the string, then the text at the run's offset. start_run() sets a run's key
 * and byte offset and unbinds the text; enter_run() binds it, and step() moves one UTF-8 character
 * and one key together.
 */
#include "search/record_cursor.h"

#include <algorithm>
#include <cstddef>

#include "base/utf8.h"

namespace nimbrel {

namespace {

// The fields, and where among a record's members Nimbrel writes them.
constexpr std::string_view FIELDS[2] = {"name", "content"};
// When the member at this index has another name, text_member searches every member, so a record
// laid out otherwise still reads right, only slower.
constexpr std::size_t USUAL_PLACE[2] = {1, 3};

const OrderedJson::object_t* members_of(const OrderedJson& record)
{
    return record.get_ptr<const OrderedJson::object_t*>();
}

// The member at the field's usual place, if the record has one there.
const OrderedJson::object_t::value_type* usual_member(const OrderedJson::object_t& members, std::size_t f)
{
    return USUAL_PLACE[f] < members.size() ? &*(members.begin() + static_cast<std::ptrdiff_t>(USUAL_PLACE[f]))
                                           : nullptr;
}

// The string member FIELDS[f] of a record, or nullptr: string_member() (json/json_members.h),
// first trying the member's usual place.
const std::string* text_member(const OrderedJson& record, std::size_t f)
{
    const auto* const members = members_of(record);
    if (members == nullptr)
        return nullptr;
    if (const auto* usual = usual_member(*members, f); usual != nullptr && usual->first == FIELDS[f])
        return usual->second.get_ptr<const std::string*>();
    for (const auto& [name, value] : *members)
        if (name == FIELDS[f])
            return value.get_ptr<const std::string*>();
    return nullptr;
}

}  // namespace

const std::string* RecordCursor::_field(std::size_t f)
{
    if (!_looked_up[f]) {
        _fields[f] = text_member(*_record, f);
        _looked_up[f] = true;
    }
    return _fields[f];
}

void RecordCursor::start_run(std::size_t key, std::size_t field, std::size_t at)
{
    _key = key;
    _run_field = field;
    _at = at;
    _in_run = false;
}

void RecordCursor::fetch()
{
    switch (_steps++) {
    case 0:
        __builtin_prefetch(members_of(*_record));
        break;
    case 1:
        if (const auto* members = members_of(*_record))
            if (const auto* member = usual_member(*members, _run_field)) {
                __builtin_prefetch(member);
                // Also the member's last byte, which may lie on the next cache line.
                __builtin_prefetch(reinterpret_cast<const char*>(member + 1) - 1);
            }
        break;
    case 2:
        __builtin_prefetch(_field(_run_field));
        break;
    default:
        enter_run();
        __builtin_prefetch(_text.data() + std::min(_at, _text.size()));
    }
}

void RecordCursor::enter_run()
{
    if (_in_run)
        return;
    const std::string* const string = _field(_run_field);
    _text = string != nullptr ? std::string_view(*string) : std::string_view();
    _in_run = true;
}

bool RecordCursor::step()
{
    // At the text's end the run is left, so the next read binds the field again.
    if (_at >= _text.size()) {
        _in_run = false;
        return false;
    }
    _at += char_length(_text, _at);
    ++_key;
    return true;
}

}  // namespace nimbrel
