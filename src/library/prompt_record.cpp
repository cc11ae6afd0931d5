/*
 * Implements PromptRecord's reads and a lookup by id. The text, tag and use-count reads hand the
 * record to shared JSON member helpers; is_text and created_at check the member's type themselves,
 * so a missing or wrongly typed member reads as no match or 0.
 */
#include "library/prompt_record.h"

#include <algorithm>
#include <cmath>

#include "json/big_number.h"
#include "json/json_members.h"

namespace nimbrel {

std::string_view PromptRecord::text(const char* key) const
{
    return string_member(_record, key);
}

bool PromptRecord::is_text(const char* key, std::string_view value) const
{
    const OrderedJson* stored = find_member(_record, key);
    return stored && stored->is_string() && stored->get_ref<const std::string&>() == value;
}

std::vector<std::string_view> PromptRecord::tags() const
{
    return string_entries(_record, "tags");
}

std::int64_t PromptRecord::use_count() const
{
    const OrderedJson* count = find_member(_record, "use_count");
    return count ? clamped_int64(*count) : 0;
}

double PromptRecord::created_at() const
{
    const OrderedJson* time = find_member(_record, "created_at");
    if (!time || !time->is_number())
        return 0;
    const double value = time->get<double>();
    // A NaN time reads as 0, the same as a missing one.
    return std::isnan(value) ? 0 : value;
}

const OrderedJson* find_prompt(const std::vector<OrderedJson>& prompts, std::string_view pid)
{
    // A linear scan in stored order, so when ids repeat the earliest record wins.
    const auto it = std::find_if(prompts.begin(), prompts.end(), [pid](const OrderedJson& record) {
        return PromptRecord(record).has_id(pid);
    });
    return it == prompts.end() ? nullptr : &*it;
}

}  // namespace nimbrel
