#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A prompt's text as a template: placeholders in double braces that a use fills in.
//
//   {{clipboard}} {{剪贴板}}   the clipboard's text as it was at the summon
//   {{selection}} {{选中}}     the text selected in the window the person came from
//   {{date}} {{日期}}          the local date, YYYY-MM-DD
//   {{time}} {{时间}}          the local time, HH:MM
//   {{NAME}}                  a field, asked for at the use
//   {{NAME=default}}          a field with a default
//   {{NAME:one|two|three}}    a field chosen from a list (the first is the default)
//
// NAME is 1 to 40 characters: letters of any script (with their marks), digits, "_", "-" and
// spaces inside it. The English names of the built-ins are read in any case; they take no default
// or list. Anything else between braces stays as it is, and "\{{" stands for a literal "{{".
// Texts are UTF-8; positions are byte offsets.
namespace nimbrel {

enum class TemplateSource { Clipboard, Selection, Date, Time };

inline constexpr std::size_t MAX_FIELD_NAME = 40;

struct TemplateField {
    std::string name;
    std::string default_value;
    // A drop-down when not empty; its first entry is then the default.
    std::vector<std::string> choices;
};

// One placeholder of a text.
struct TemplatePlaceholder {
    std::size_t start = 0;   // at its "{{"
    std::size_t length = 0;  // through its "}}"
    // A built-in, or else a field named `field.name`.
    std::optional<TemplateSource> source;
    TemplateField field;
    // The field gave a default ("=") or a list (":").
    bool has_default = false;
};

// The placeholder whose "{{" is at `at`, or none.
std::optional<TemplatePlaceholder> placeholder_at(std::string_view text, std::size_t at);

// What the placeholders are filled with.
struct TemplateValues {
    std::string clipboard;
    std::string selection;
    std::string date;
    std::string time;
    // One value per field, in the order of PromptTemplate::fields(); a missing one is empty.
    std::vector<std::string> fields;
};

class PromptTemplate {
public:
    explicit PromptTemplate(std::string_view text);

    // True when filling changes the text: it holds a placeholder or an escaped "{{". Without one
    // the text is used exactly as it is.
    bool is_template() const { return _is_template; }
    bool uses(TemplateSource source) const;
    // The fields in the order of their first appearance, each once. A field's default or list is
    // the first one given for its name.
    const std::vector<TemplateField>& fields() const { return _fields; }
    const std::vector<TemplatePlaceholder>& placeholders() const { return _placeholders; }

    std::string fill(const TemplateValues& values) const;

private:
    // The text between placeholders, escapes already turned into "{{", and then the placeholder
    // at that index (none after the last piece).
    struct Piece {
        std::string literal;
        std::optional<std::size_t> placeholder;
    };

    std::vector<Piece> _pieces;
    std::vector<TemplatePlaceholder> _placeholders;
    std::vector<TemplateField> _fields;
    // For each placeholder that is a field, its index in _fields.
    std::vector<std::size_t> _field_of;
    // Whether a field's default or list has been given yet.
    std::vector<bool> _field_given;
    bool _is_template = false;
};

// True when some placeholder of `text` is the built-in `source`; quick on texts without "{{".
bool template_uses(std::string_view text, TemplateSource source);

}  // namespace nimbrel
