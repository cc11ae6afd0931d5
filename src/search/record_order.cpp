/*
 * Keeps a list of store positions sorted by a caller's Before, with ties broken by position.
 * build() sorts once. inserted(), erased() and moved() then renumber entries and re-place a single
 * one by binary search instead of sorting again, and each does nothing until build() has run.
 * select() reads the order out for a set of marks.
 */
#include "search/record_order.h"

#include <algorithm>
#include <numeric>

namespace nimbrel {

void RecordOrder::build(std::size_t count, const Before& before)
{
    _order.resize(count);
    std::iota(_order.begin(), _order.end(), std::uint32_t(0));
    std::stable_sort(_order.begin(), _order.end(), before);
    _built = true;
}

void RecordOrder::clear()
{
    _built = false;
    std::vector<std::uint32_t>().swap(_order);
}

// lower_bound needs _order sorted by this same rule. For example, if records 2 and 5 have equal
// keys, position 4 lands between them.
void RecordOrder::_place(std::uint32_t at, const Before& before)
{
    // Ties go by position, so the order stays the one a stable sort gives.
    const auto where = std::lower_bound(_order.begin(), _order.end(), at, [&](std::uint32_t a, std::uint32_t b) {
        return before(a, b) || (!before(b, a) && a < b);
    });
    _order.insert(where, at);
}

void RecordOrder::inserted(std::size_t at, const Before& before)
{
    if (!_built)
        return;
    // The new record takes position `at`, so every old position at or past it moves up one before
    // any comparison. For example, [2, 0, 1] with an insert at 1 becomes [3, 0, 2], and then 1 is
    // placed.
    for (std::uint32_t& position : _order)
        position += position >= at;
    _place(static_cast<std::uint32_t>(at), before);
}

void RecordOrder::erased(std::size_t at)
{
    if (!_built)
        return;
    _order.erase(std::find(_order.begin(), _order.end(), static_cast<std::uint32_t>(at)));
    for (std::uint32_t& position : _order)
        position -= position > at;
}

void RecordOrder::moved(std::size_t at, const Before& before)
{
    if (!_built)
        return;
    _order.erase(std::find(_order.begin(), _order.end(), static_cast<std::uint32_t>(at)));
    _place(static_cast<std::uint32_t>(at), before);
}

void RecordOrder::select(const std::vector<char>& marks, const std::vector<OrderedJson>& records,
                         std::vector<const OrderedJson*>& out) const
{
    // `marks` is indexed by store position, so it needs one entry per record.
    for (const std::uint32_t position : _order)
        if (marks[position])
            out.push_back(&records[position]);
}

}  // namespace nimbrel
