#pragma once

#include <string_view>
#include <vector>

#include "json/json.h"

// Typed reads of an object's members that never throw: what is missing or of another type
// reads as nothing, so a hand-edited file of any shape can be read without checks at each use.
namespace nimbrel {

// The member `key`, or nullptr when there is none (or `value` is no object).
const OrderedJson* find_member(const OrderedJson& value, const char* key);
// The string member `key`, or empty. The view is of the value's own string.
std::string_view string_member(const OrderedJson& value, const char* key);
// The entries of the array member `key` that are strings, in order.
std::vector<std::string_view> string_entries(const OrderedJson& value, const char* key);

}  // namespace nimbrel
