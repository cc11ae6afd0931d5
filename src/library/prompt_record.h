#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace nimbrel {

// The store keeps at most this many tags when it writes a prompt's tags itself.
inline constexpr std::size_t MAX_TAGS = 3;

// Typed reads of one prompt record (a string-keyed map as stored in data.json). A member that is
// missing or of another type reads as empty, or 0 for the numbers; the record itself is never
// changed, so keys Nimbrel does not know stay as they are.
class PromptRecord {
public:
    explicit PromptRecord(const OrderedJson& record) : _record(record) {}

    std::string_view id() const { return text("id"); }
    std::string_view name() const { return text("name"); }
    std::string_view category() const { return text("category"); }
    std::string_view content() const { return text("content"); }
    // The entries of `tags` that are strings, in order.
    std::vector<std::string_view> tags() const;
    // The use count as a whole number: a fraction is cut off, a count beyond 64 bits is held at
    // the nearer end.
    std::int64_t use_count() const;
    // Seconds since the epoch; 0 when missing or not a number.
    double created_at() const;

    bool has_id(std::string_view pid) const { return is_text("id", pid); }
    bool in_category(std::string_view name) const { return is_text("category", name); }

    // The string member `key`, or empty.
    std::string_view text(const char* key) const;

private:
    bool is_text(const char* key, std::string_view value) const;

    const OrderedJson& _record;
};

// The first record whose id is `pid`, or nullptr.
const OrderedJson* find_prompt(const std::vector<OrderedJson>& prompts, std::string_view pid);

}  // namespace nimbrel
