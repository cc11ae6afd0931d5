#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "search/record_order.h"

namespace nimbrel {

// The ways a list of prompts is sorted: newest first (`created_at`), most used first
// (`use_count`), or by lower-cased name. Ties keep store order.
enum class SortBy { Newest, Frequency, Alpha };

// The three orders of the records. The numeric keys are read from the records once; each order
// is made when first asked for and kept in step with the store's changes afterwards. The name
// order reads the lower-cased name of a position from `Names`.
class SortOrders {
public:
    using Names = std::function<std::string_view(std::size_t)>;

    void reset();
    void inserted(const std::vector<OrderedJson>& records, std::size_t at, const Names& names);
    // Record `at` changed in any field (names already tell its new name).
    void changed(const std::vector<OrderedJson>& records, std::size_t at, const Names& names);
    // Record `at` changed in its use count alone.
    void count_changed(const std::vector<OrderedJson>& records, std::size_t at);
    void erased(std::size_t at);

    // Appends the records marked in `marks`, sorted `by`.
    void sorted(SortBy by, const std::vector<OrderedJson>& records, const std::vector<char>& marks,
                const Names& names, std::vector<const OrderedJson*>& out);

private:
    struct Numeric {
        const char* key;
        std::vector<long double> values;
        RecordOrder order;

        RecordOrder::Before before() const;
        void build(const std::vector<OrderedJson>& records);
        void inserted(const std::vector<OrderedJson>& records, std::size_t at);
        void changed(const std::vector<OrderedJson>& records, std::size_t at);
        void erased(std::size_t at);
    };
    static RecordOrder::Before name_before(const Names& names);

    Numeric _newest{"created_at", {}, {}};
    Numeric _most_used{"use_count", {}, {}};
    RecordOrder _by_name;
};

}  // namespace nimbrel
