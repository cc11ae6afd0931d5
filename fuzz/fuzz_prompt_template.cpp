// Feeds arbitrary text to the template reader: every placeholder lies inside the text in order,
// opens with "{{" and closes with "}}", and is read the same when looked at alone; a text that
// is no template is filled to itself, byte for byte; filled with empty values a text only loses
// bytes (placeholders go, an escape loses its backslash).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/prompt_template.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nimbrel::PromptTemplate tpl(text);
    std::size_t end = 0;
    for (const nimbrel::TemplatePlaceholder& placeholder : tpl.placeholders()) {
        require(placeholder.start >= end && placeholder.length >= 5);
        require(placeholder.start + placeholder.length <= text.size());
        require(text.compare(placeholder.start, 2, "{{") == 0);
        require(text.compare(placeholder.start + placeholder.length - 2, 2, "}}") == 0);
        const auto alone = nimbrel::placeholder_at(text, placeholder.start);
        require(alone && alone->length == placeholder.length && alone->source == placeholder.source);
        end = placeholder.start + placeholder.length;
    }
    require(tpl.fields().size() <= tpl.placeholders().size());
    const std::string empty = tpl.fill({});
    if (!tpl.is_template())
        require(empty == text);
    require(empty.size() <= text.size());
    return 0;
}
