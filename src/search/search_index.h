#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "search/pinyin_index.h"
#include "search/sort_orders.h"
#include "search/search_text.h"

namespace nimbrel {

// What a search reads, for every prompt record in store order: the lower-cased name and tags,
// one record after another in one string, and each record's content. A content whose lower
// case only folds A-Z (English and Chinese text) is read where it lies in the record, folding as
// the scan goes; any other (such as one with "É") is kept lower-cased after the tags. Built on
// first use; afterwards the store reports each change of its list, and the index changes only
// the records concerned.
//
// Each field ends in 0xFF, a byte that UTF-8 never uses, so no match spans two fields; record i
// spans [_starts[i], _starts[i + 1]). A content read in place is held as a view of the string
// the record owns, which stays where it is while the record is not changed: the store reports
// every change before the next search.
class SearchIndex {
public:
    // Drops everything; the next use indexes the records afresh.
    void reset();
    // Record `at` of `records` was inserted, changed in a searched field, or removed (`at` is
    // where it was).
    void inserted(const std::vector<OrderedJson>& records, std::size_t at);
    void changed(const std::vector<OrderedJson>& records, std::size_t at);
    void erased(std::size_t at);
    // Record `at` changed in its use count alone.
    void count_changed(const std::vector<OrderedJson>& records, std::size_t at);

    // For each record, whether `lower_needle` (already lower-cased, not empty) occurs in its
    // name, content or one of its tags.
    std::vector<char> matches(const std::vector<OrderedJson>& records, std::string_view lower_needle);
    // For each record not marked in `skip`, whether its name or content spells `lower_needle`
    // in pinyin (PinyinIndex).
    std::vector<char> pinyin_matches(const std::vector<OrderedJson>& records,
                                     std::string_view lower_needle, const std::vector<char>& skip);
    // The lower-cased name of record `at`.
    std::string_view lower_name(const std::vector<OrderedJson>& records, std::size_t at);
    // Appends the records marked in `marks` to `out`, sorted `by` (ties in store order).
    void sorted(SortBy by, const std::vector<OrderedJson>& records, const std::vector<char>& marks,
                std::vector<const OrderedJson*>& out);

private:
    // The lower-cased names for the name order.
    SortOrders::Names names(const std::vector<OrderedJson>& records);
    void _ensure(const std::vector<OrderedJson>& records);
    // Replaces the text of record `at` by `text`, moving the later records.
    void _splice(std::size_t at, std::size_t old_size, const std::string& text);

    bool _built = false;
    std::string _corpus;
    std::vector<std::size_t> _starts;
    std::vector<std::string_view> _contents;  // the content read in place, or no data
    std::string _scratch;
    // Sampled from the corpus when it is made; a guide for the scan, so not kept exact after.
    PairCounts _pair_counts;
    PinyinIndex _pinyin;
    SortOrders _orders;
};

}  // namespace nimbrel
