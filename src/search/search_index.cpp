#include "search/search_index.h"

#include "json/json_members.h"

namespace nimbrel {

namespace {

constexpr std::size_t COUNTED_FROM = std::size_t(4) << 20;

void append_field(std::string& out, std::string_view field)
{
    out += lower_utf8(field);
    out += '\xFF';
}

// The searched fields of a prompt record; a member that is missing or no string reads as empty.
constexpr const char* NAME = "name";
constexpr const char* CONTENT = "content";
constexpr const char* TAGS = "tags";

// The length of the record's fields with their ends.
std::size_t source_length(const OrderedJson& record)
{
    std::size_t length = string_member(record, NAME).size() + string_member(record, CONTENT).size() + 2;
    for (const std::string_view tag : string_entries(record, TAGS))
        length += tag.size() + 1;
    return length;
}

// The record's content when a search may read it where it is, folding A-Z as it goes (most
// text), or a view without data when it is missing or must be lower-cased into the index.
std::string_view content_in_place(const OrderedJson& record)
{
    const std::string_view content = string_member(record, CONTENT);
    return lower_case_is_ascii(content) ? content : std::string_view();
}

// The indexed text of one record: the name first, then the tags, then the content unless it
// is read in place.
void record_text(const OrderedJson& record, std::string_view in_place, std::string& out)
{
    out.clear();
    append_field(out, string_member(record, NAME));
    for (const std::string_view tag : string_entries(record, TAGS))
        append_field(out, tag);
    if (!in_place.data())
        append_field(out, string_member(record, CONTENT));
}

}  // namespace

void SearchIndex::reset()
{
    _pinyin.reset();
    _orders.reset();
    _built = false;
    std::string().swap(_corpus);
    std::vector<std::size_t>().swap(_starts);
    std::vector<std::string_view>().swap(_contents);
    _pair_counts = PairCounts();
}

void SearchIndex::_ensure(const std::vector<OrderedJson>& records)
{
    if (_built)
        return;
    _corpus.clear();
    _starts.clear();
    _starts.reserve(records.size() + 1);
    _contents.clear();
    _contents.reserve(records.size());
    std::size_t length = 0;
    for (const OrderedJson& record : records)
        length += source_length(record);
    // Below a few megabytes any anchor scans fast enough; the counts' table (256 KiB) would be
    // most of the index.
    const bool counted = length >= COUNTED_FROM;
    _pair_counts = PairCounts();
    if (counted)
        _pair_counts.start(length);
    for (const OrderedJson& record : records) {
        _starts.push_back(_corpus.size());
        _contents.push_back(content_in_place(record));
        record_text(record, _contents.back(), _scratch);
        _corpus += _scratch;
        if (counted)
            _pair_counts.add(_contents.back(), true);
    }
    _starts.push_back(_corpus.size());
    // Grown step by step, the string would keep up to as much again spare.
    if (_corpus.capacity() > _corpus.size() + _corpus.size() / 16)
        _corpus.shrink_to_fit();
    if (counted)
        _pair_counts.add(_corpus, false);
    _built = true;
}

void SearchIndex::_splice(std::size_t at, std::size_t old_size, const std::string& text)
{
    _corpus.replace(_starts[at], old_size, text);
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(old_size);
    for (std::size_t i = at + 1; i < _starts.size(); ++i)
        _starts[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(_starts[i]) + delta);
}

SortOrders::Names SearchIndex::names(const std::vector<OrderedJson>& records)
{
    return [this, &records](std::size_t at) { return lower_name(records, at); };
}

void SearchIndex::inserted(const std::vector<OrderedJson>& records, std::size_t at)
{
    _pinyin.inserted(records, at);
    if (!_built) {
        _orders.inserted(records, at, names(records));  // the name order is not made either
        return;
    }
    _starts.insert(_starts.begin() + static_cast<std::ptrdiff_t>(at), _starts[at]);
    _contents.insert(_contents.begin() + static_cast<std::ptrdiff_t>(at), content_in_place(records[at]));
    record_text(records[at], _contents[at], _scratch);
    _splice(at, 0, _scratch);
    _orders.inserted(records, at, names(records));
}

void SearchIndex::changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    _pinyin.changed(records, at);
    if (_built) {
        _contents[at] = content_in_place(records[at]);
        record_text(records[at], _contents[at], _scratch);
        _splice(at, _starts[at + 1] - _starts[at], _scratch);
    }
    _orders.changed(records, at, names(records));
}

void SearchIndex::count_changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    _orders.count_changed(records, at);
}

void SearchIndex::erased(std::size_t at)
{
    _pinyin.erased(at);
    _orders.erased(at);
    if (!_built)
        return;
    _splice(at, _starts[at + 1] - _starts[at], std::string());
    _starts.erase(_starts.begin() + static_cast<std::ptrdiff_t>(at));
    _contents.erase(_contents.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<char> SearchIndex::matches(const std::vector<OrderedJson>& records,
                                       std::string_view lower_needle)
{
    _ensure(records);
    // One scan over the index (names, tags, the contents kept lower-cased); after a match the
    // rest of its record is skipped. Then the contents read in place, of the records not found.
    std::vector<char> found(records.size(), 0);
    const Needle needle = prepare_needle(lower_needle, &_pair_counts);
    std::size_t record = 0;
    for (std::size_t at = find_text(_corpus, needle, 0); at != std::string::npos;
         at = find_text(_corpus, needle, _starts[record + 1])) {
        while (_starts[record + 1] <= at)
            ++record;
        found[record] = 1;
    }
    // A content kept lower-cased has no data here, so it is passed over as empty.
    mark_folded(_contents.data(), _contents.size(), found.data(), needle);
    return found;
}

std::vector<char> SearchIndex::pinyin_matches(const std::vector<OrderedJson>& records,
                                              std::string_view lower_needle,
                                              const std::vector<char>& skip)
{
    return _pinyin.matches(records, lower_needle, skip);
}

std::string_view SearchIndex::lower_name(const std::vector<OrderedJson>& records, std::size_t at)
{
    _ensure(records);
    const std::string_view text(_corpus.data() + _starts[at], _starts[at + 1] - _starts[at]);
    return text.substr(0, text.find('\xFF'));
}

void SearchIndex::sorted(SortBy by, const std::vector<OrderedJson>& records,
                         const std::vector<char>& marks, std::vector<const OrderedJson*>& out)
{
    _orders.sorted(by, records, marks, names(records), out);
}

}  // namespace nimbrel
