#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "json/json.h"

namespace nimbrel {

// The store positions of all records, sorted once by one key and then kept sorted as single
// records come, go or change, so that sorting a result is one pass over this order.
class RecordOrder {
public:
    // Whether record `a` goes before record `b` by key alone.
    using Before = std::function<bool(std::size_t a, std::size_t b)>;

    void build(std::size_t count, const Before& before);
    // Each only when built; the keys are already those of the records as they are now.
    void inserted(std::size_t at, const Before& before);
    void erased(std::size_t at);
    void moved(std::size_t at, const Before& before);  // record `at` has a new key
    void clear();
    bool built() const { return _built; }

    // Appends, in this order, the records marked in `marks`.
    void select(const std::vector<char>& marks, const std::vector<OrderedJson>& records,
                std::vector<const OrderedJson*>& out) const;

private:
    void _place(std::uint32_t at, const Before& before);

    bool _built = false;
    std::vector<std::uint32_t> _order;
};

}  // namespace nimbrel
