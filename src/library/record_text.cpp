/*
 * Decodes UTF-8 one character at a time and walks a record's "name" or "content" string character
 * by character. code_point_at and char_length treat an invalid byte as one character, so a walk
 * always advances. text_member finds a field by first checking the member position where it is
 * usually written. RecordCursor caches each field lookup. fetch spreads the lookup over several
 * calls, one prefetch per call, before entering the run that step then walks.
 */
#include "library/record_text.h"

#include <algorithm>
#include <cstddef>

#include "base/utf8.h"

namespace nimbrel {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0: the common three-byte form (which holds
// every Chinese character) tested here, the others by utf8_sequence_length().
std::size_t sequence_length(std::string_view text, std::size_t at)
{
    // The fast path takes lead bytes E1 to EF except ED, whose second byte may be any continuation
    // byte; E0 and ED restrict it, so they go to utf8_sequence_length.
    const auto* const p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    if (p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED && text.size() - at >= 3 && (p[1] & 0xC0) == 0x80
        && (p[2] & 0xC0) == 0x80)
        return 3;
    return utf8_sequence_length(p, reinterpret_cast<const unsigned char*>(text.data()) + text.size());
}

// The fields, and where among a record's members Nimbrel writes them.
constexpr std::string_view FIELDS[2] = {"name", "content"};
constexpr std::size_t USUAL_PLACE[2] = {1, 3};

const OrderedJson::object_t* members_of(const OrderedJson& record)
{
    return record.get_ptr<const OrderedJson::object_t*>();
}

// The member at the field's usual place, if the record has one there.
const OrderedJson::object_t::value_type* usual_member(const OrderedJson::object_t& members, std::size_t f)
{
    // Only a position guess: name is expected second and content fourth among the members, and
    // text_member still checks the key.
    return USUAL_PLACE[f] < members.size() ? &*(members.begin() + static_cast<std::ptrdiff_t>(USUAL_PLACE[f]))
                                           : nullptr;
}

// The string member FIELDS[f] of a record, or nullptr: PromptRecord::text(), first trying the
// member's usual place.
const std::string* text_member(const OrderedJson& record, std::size_t f)
{
    const auto* const members = members_of(record);
    if (members == nullptr)
        return nullptr;
    // get_ptr yields nullptr when the member is not a string, so a wrong-typed field reads as
    // absent.
    if (const auto* usual = usual_member(*members, f); usual != nullptr && usual->first == FIELDS[f])
        return usual->second.get_ptr<const std::string*>();
    for (const auto& [name, value] : *members)
        if (name == FIELDS[f])
            return value.get_ptr<const std::string*>();
    return nullptr;
}

}  // namespace

char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 1;
    if (lead < 0x80)
        return lead;
    // An invalid sequence gives U+FFFD with length 1, so the caller moves on by one byte.
    if (sequence_length(text, at) == 0)
        return U'\uFFFD';
    return decode_utf8(text, at, length);
}

std::size_t char_length(std::string_view text, std::size_t at)
{
    if (static_cast<unsigned char>(text[at]) < 0x80)
        return 1;
    const std::size_t length = sequence_length(text, at);
    return length == 0 ? 1 : length;
}

const std::string* RecordCursor::_field(std::size_t f)
{
    // Null results are cached too, so a missing field is searched for only once.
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
    // Each call does the next stage. Stage 0 fetches the record's object and stage 1 the member at
    // the usual place, first and last byte, which may lie in different cache lines. Stage 2
    // fetches the string; later calls fetch the text at _at, clamped to stay within the string.
    switch (_steps++) {
    case 0:
        __builtin_prefetch(members_of(*_record));
        break;
    case 1:
        if (const auto* members = members_of(*_record))
            if (const auto* member = usual_member(*members, _run_field)) {
                __builtin_prefetch(member);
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
    // Reads _text, so enter_run, directly or through fetch, must have run since start_run.
    if (_at >= _text.size()) {
        _in_run = false;
        return false;
    }
    _at += char_length(_text, _at);
    ++_key;
    return true;
}

}  // namespace nimbrel
