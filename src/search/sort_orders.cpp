/*
 * Keeps the newest, most-used and name orders of the records. Each Numeric caches one number per
 * store position and gives its RecordOrder a comparator over those cached values, so the values
 * must be updated before the order hears of a change. The name order compares names fetched on
 * demand. sorted() builds each order when it is first asked for, and once built, the order follows
 * each insert, change and erase.
 */
#include "search/sort_orders.h"

#include "json/big_number.h"
#include "json/json_members.h"

namespace nimbrel {

namespace {

// A number's value for sorting; a missing one (or a record that is no map) counts as 0.
long double number_key(const OrderedJson& record, const char* key)
{
    const OrderedJson* value = find_member(record, key);
    return value ? number_for_sort(*value) : 0;
}

}  // namespace

RecordOrder::Before SortOrders::Numeric::before() const
{
    // The greater value goes first, so the newest or most-used record leads; equal values fall
    // back on store position inside RecordOrder.
    return [this](std::size_t a, std::size_t b) { return values[a] > values[b]; };
}

void SortOrders::Numeric::build(const std::vector<OrderedJson>& records)
{
    values.clear();
    values.reserve(records.size());
    for (const OrderedJson& record : records)
        values.push_back(number_key(record, key));
    order.build(records.size(), before());
}

void SortOrders::Numeric::inserted(const std::vector<OrderedJson>& records, std::size_t at)
{
    if (!order.built())
        return;
    // The value goes in before order.inserted compares, since before() reads values by the new
    // positions.
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), number_key(records[at], key));
    order.inserted(at, before());
}

void SortOrders::Numeric::changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    if (!order.built())
        return;
    const long double value = number_key(records[at], key);
    // An unchanged key leaves the record's place as it is.
    if (value == values[at])
        return;
    values[at] = value;
    order.moved(at, before());
}

void SortOrders::Numeric::erased(std::size_t at)
{
    if (!order.built())
        return;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    order.erased(at);
}

RecordOrder::Before SortOrders::name_before(const Names& names)
{
    // `names` is captured by reference, so the comparator is valid only while the Names passed in
    // lives; each caller uses it within its own call.
    return [&names](std::size_t a, std::size_t b) { return names(a) < names(b); };
}

void SortOrders::reset()
{
    for (Numeric* numeric : {&_newest, &_most_used}) {
        numeric->order.clear();
        std::vector<long double>().swap(numeric->values);
    }
    _by_name.clear();
}

void SortOrders::inserted(const std::vector<OrderedJson>& records, std::size_t at, const Names& names)
{
    _newest.inserted(records, at);
    _most_used.inserted(records, at);
    _by_name.inserted(at, name_before(names));
}

void SortOrders::changed(const std::vector<OrderedJson>& records, std::size_t at, const Names& names)
{
    _newest.changed(records, at);
    _most_used.changed(records, at);
    _by_name.moved(at, name_before(names));
}

void SortOrders::count_changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    // Only the use count moved, so the newest and name orders keep their places.
    _most_used.changed(records, at);
}

void SortOrders::erased(std::size_t at)
{
    _newest.erased(at);
    _most_used.erased(at);
    _by_name.erased(at);
}

void SortOrders::sorted(SortBy by, const std::vector<OrderedJson>& records, const std::vector<char>& marks,
                        const Names& names, std::vector<const OrderedJson*>& out)
{
    // Alpha uses the name order. Otherwise Newest picks the newest order, and any other value
    // picks the most-used order.
    RecordOrder* order = &_by_name;
    if (by == SortBy::Alpha) {
        if (!_by_name.built())
            _by_name.build(records.size(), name_before(names));
    } else {
        Numeric& numeric = by == SortBy::Newest ? _newest : _most_used;
        if (!numeric.order.built())
            numeric.build(records);
        order = &numeric.order;
    }
    order->select(marks, records, out);
}

}  // namespace nimbrel
