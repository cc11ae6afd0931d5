#include "library/prompt_record.h"

#include <algorithm>
#include <cmath>

#include "json/big_number.h"

namespace nimbrel {

namespace {

const OrderedJson* member(const OrderedJson& record, const char* key)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

}  // namespace

std::string_view PromptRecord::text(const char* key) const
{
    const OrderedJson* value = member(_record, key);
    if (!value || !value->is_string())
        return {};
    return value->get_ref<const std::string&>();
}

bool PromptRecord::is_text(const char* key, std::string_view value) const
{
    const OrderedJson* stored = member(_record, key);
    return stored && stored->is_string() && stored->get_ref<const std::string&>() == value;
}

std::vector<std::string_view> PromptRecord::tags() const
{
    std::vector<std::string_view> list;
    const OrderedJson* tags = member(_record, "tags");
    if (tags && tags->is_array())
        for (const OrderedJson& tag : *tags)
            if (tag.is_string())
                list.emplace_back(tag.get_ref<const std::string&>());
    return list;
}

std::int64_t PromptRecord::use_count() const
{
    const OrderedJson* count = member(_record, "use_count");
    return count ? clamped_int64(*count) : 0;
}

double PromptRecord::created_at() const
{
    const OrderedJson* time = member(_record, "created_at");
    if (!time || !time->is_number())
        return 0;
    const double value = time->get<double>();
    return std::isnan(value) ? 0 : value;
}

const OrderedJson* find_prompt(const std::vector<OrderedJson>& prompts, std::string_view pid)
{
    const auto it = std::find_if(prompts.begin(), prompts.end(), [pid](const OrderedJson& record) {
        return PromptRecord(record).has_id(pid);
    });
    return it == prompts.end() ? nullptr : &*it;
}

}  // namespace nimbrel
