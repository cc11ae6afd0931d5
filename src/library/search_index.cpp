/*
 * Keeps one lower-cased corpus of all records: each record's name, content and tags, each followed
 * by a 0xFF byte. _starts holds where each record begins, plus one final end offset. _ensure
 * builds the corpus on first need; inserted, changed and erased then keep it in step by splicing
 * one record's text and shifting later starts. Every edit is also forwarded to the pinyin index
 * and sort orders. matches scans the corpus once, with a needle anchored on a byte pair that
 * _pair_counts finds rare.
 */
#include "library/search_index.h"

#include "library/prompt_record.h"

namespace nimbrel {

namespace {

void append_field(std::string& out, std::string_view field)
{
    // lower_utf8 output never holds 0xFF, so the byte marks a field end that no lowered text can
    // match.
    out += lower_utf8(field);
    out += '\xFF';
}

// The length of the record's fields with their ends: its indexed text's length, give or take
// the few characters whose lower case is longer or shorter in UTF-8.
std::size_t source_length(const OrderedJson& record)
{
    // Measured before lower-casing, hence only an estimate.
    const PromptRecord view(record);
    std::size_t length = view.name().size() + view.content().size() + 2;
    for (const std::string_view tag : view.tags())
        length += tag.size() + 1;
    return length;
}

// The indexed text of one record.
void record_text(const OrderedJson& record, std::string& out)
{
    out.clear();
    const PromptRecord view(record);
    append_field(out, view.name());
    append_field(out, view.content());
    for (const std::string_view tag : view.tags())
        append_field(out, tag);
}

}  // namespace

void SearchIndex::reset()
{
    _pinyin.reset();
    _orders.reset();
    _built = false;
    std::string().swap(_corpus);
    std::vector<std::size_t>().swap(_starts);
    _pair_counts = PairCounts();
}

void SearchIndex::_ensure(const std::vector<OrderedJson>& records)
{
    if (_built)
        return;
    _corpus.clear();
    _starts.clear();
    _starts.reserve(records.size() + 1);
    // Made to measure: grown step by step, the string would keep up to as much again spare.
    std::size_t length = 0;
    for (const OrderedJson& record : records)
        length += source_length(record);
    // The 1/64 spare covers characters whose lowered form is longer.
    _corpus.reserve(length + length / 64);
    for (const OrderedJson& record : records) {
        _starts.push_back(_corpus.size());
        record_text(record, _scratch);
        _corpus += _scratch;
    }
    _starts.push_back(_corpus.size());
    // Capacity is given back only when more than 1/16 of the size sits unused.
    if (_corpus.capacity() > _corpus.size() + _corpus.size() / 16)
        _corpus.shrink_to_fit();
    _pair_counts.count(_corpus);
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
    // The lambda holds `records` by reference and may build the corpus through lower_name, so it
    // must not outlive that vector.
    return [this, &records](std::size_t at) { return lower_name(records, at); };
}

void SearchIndex::inserted(const std::vector<OrderedJson>& records, std::size_t at)
{
    _pinyin.inserted(records, at);
    if (!_built) {
        _orders.inserted(records, at, names(records));  // the name order is not made either
        return;
    }
    // The new start repeats the one at `at`, giving the new record an empty range, so the splice
    // inserts its text there and shifts every later start.
    _starts.insert(_starts.begin() + static_cast<std::ptrdiff_t>(at), _starts[at]);
    record_text(records[at], _scratch);
    _splice(at, 0, _scratch);
    _orders.inserted(records, at, names(records));
}

void SearchIndex::changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    _pinyin.changed(records, at);
    if (_built) {
        record_text(records[at], _scratch);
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
}

std::vector<char> SearchIndex::matches(const std::vector<OrderedJson>& records,
                                       std::string_view lower_needle)
{
    _ensure(records);
    // One scan over all records; after a match the rest of its record is skipped.
    std::vector<char> found(records.size(), 0);
    const Needle needle = prepare_needle(lower_needle, &_pair_counts);
    std::size_t record = 0;
    // After a hit the search resumes at the next record's start, so each record is marked at most
    // once. With starts 0, 10, 25, 40 and a hit at 12, record 1 is marked and the search goes on
    // from 25.
    for (std::size_t at = find_text(_corpus, needle, 0); at != std::string::npos;
         at = find_text(_corpus, needle, _starts[record + 1])) {
        while (_starts[record + 1] <= at)
            ++record;
        found[record] = 1;
    }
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
    // The name is the first field, so the text up to the first 0xFF is the lower-cased name.
    return text.substr(0, text.find('\xFF'));
}

void SearchIndex::sorted(SortBy by, const std::vector<OrderedJson>& records,
                         const std::vector<char>& marks, std::vector<const OrderedJson*>& out)
{
    _orders.sorted(by, records, marks, names(records), out);
}

}  // namespace nimbrel
