/*
 * Reads an object's members without throwing: a non-object, a missing key or a member of another
 * type gives nullptr, an empty view or an empty list.
 */
#include "json/json_members.h"

namespace nimbrel {

const OrderedJson* find_member(const OrderedJson& value, const char* key)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::string_view string_member(const OrderedJson& value, const char* key)
{
    const OrderedJson* member = find_member(value, key);
    if (!member || !member->is_string())
        return {};
    // The view points into the member's own string, so it holds only while `value` lives
    // unchanged.
    return member->get_ref<const std::string&>();
}

std::vector<std::string_view> string_entries(const OrderedJson& value, const char* key)
{
    std::vector<std::string_view> list;
    const OrderedJson* array = find_member(value, key);
    if (array && array->is_array())
        for (const OrderedJson& entry : *array)
            if (entry.is_string())
                list.emplace_back(entry.get_ref<const std::string&>());
    return list;
}

}  // namespace nimbrel
