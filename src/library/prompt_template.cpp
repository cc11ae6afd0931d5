/*
 * Parses a prompt text into literal pieces and double-brace placeholders, then fills them from
 * given values. placeholder_at reads one placeholder: a name, then nothing, an "=default" or a
 * ":a|b" list. It uses closing_of to find the end and built_in to recognise the built-in names.
 * The constructor scans the whole text, turns "\{{" into "{{", keeps any brace that opens no valid
 * placeholder as text, and merges repeated field names into one entry. fill walks the pieces in
 * order.
 */
#include "library/prompt_template.h"

#include <QChar>

#include <algorithm>

#include "base/ascii_case.h"
#include "base/utf8.h"

namespace nimbrel {

namespace {

// One built-in name in two spellings; the English one is compared without regard to ASCII case,
// the other byte for byte.
struct Alias {
    const char* english;
    const char* chinese;
    TemplateSource source;
};

const Alias BUILT_INS[] = {
    {"clipboard", "剪贴板", TemplateSource::Clipboard},
    {"selection", "选中", TemplateSource::Selection},
    {"date", "日期", TemplateSource::Date},
    {"time", "时间", TemplateSource::Time},
};

std::optional<TemplateSource> built_in(std::string_view name)
{
    for (const Alias& alias : BUILT_INS) {
        if (equal_ignoring_ascii_case(name, alias.english) || name == alias.chinese)
            return alias.source;
    }
    return std::nullopt;
}

// Accepts letters, marks and digits of any script plus "_", "-" and space; the upper bound keeps
// values past the last valid code point away from the QChar queries.
bool is_name_character(char32_t c)
{
    if (c == U'_' || c == U'-' || c == U' ')
        return true;
    // Marks belong to the letters of many scripts (Devanagari's vowel signs, Thai's tones).
    return c <= QChar::LastValidCodePoint &&
           (QChar::isLetter(uint(c)) || QChar::isMark(uint(c)) || QChar::isDigit(uint(c)));
}

// Strips only spaces and tabs, at both ends; with "{{Tone: calm | warm }}" the choices become
// "calm" and "warm".
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool opens_at(std::string_view text, std::size_t at)
{
    return at + 1 < text.size() && text[at] == '{' && text[at + 1] == '{';
}

// Where the placeholder opened at `at` closes ("}}"), or npos when another "{{" or a line break
// comes first: a placeholder lies on one line and holds no other. Stopping there keeps the scan
// of a text linear however many braces it holds.
std::size_t closing_of(std::string_view text, std::size_t at)
{
    // The first "}}" after the opening pair wins, so in "{{a}}}" the close is at index 3 and the
    // last "}" stays literal text.
    for (std::size_t i = at + 2; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            return std::string_view::npos;
        if (c == '}' && text[i + 1] == '}')
            return i;
        if (c == '{' && text[i + 1] == '{')
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

}  // namespace

// Any other character after the name, or a built-in name followed by anything, gives nullopt, and
// the caller then keeps the braces as plain text.
std::optional<TemplatePlaceholder> placeholder_at(std::string_view text, std::size_t at)
{
    if (!opens_at(text, at))
        return std::nullopt;
    const std::size_t close = closing_of(text, at);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view inner = text.substr(at + 2, close - at - 2);

    // The name runs up to the first character that cannot be in one.
    std::size_t end = 0;
    std::size_t characters = 0;
    // Decodes one code point at a time, so a multi-byte letter counts once toward MAX_FIELD_NAME
    // while end stays a byte offset.
    while (end < inner.size()) {
        std::size_t length = 0;
        const char32_t c = code_point_at(inner, end, length);
        if (!is_name_character(c))
            break;
        end += length;
        ++characters;
    }
    const std::string_view name = inner.substr(0, end);
    // Spaces may only sit inside a name: "{{ date }}" reads the name " date ", whose leading space
    // rejects it, so it stays literal.
    if (characters == 0 || characters > MAX_FIELD_NAME || name.front() == ' ' || name.back() == ' ')
        return std::nullopt;

    TemplatePlaceholder found;
    found.start = at;
    found.length = close + 2 - at;
    found.field.name = std::string(name);
    const std::optional<TemplateSource> source = built_in(name);
    if (end == inner.size()) {
        found.source = source;
        return found;
    }
    if (source)
        return std::nullopt;
    const std::string_view rest = inner.substr(end + 1);
    if (inner[end] == '=') {
        found.field.default_value = std::string(rest);
    } else if (inner[end] == ':') {
        std::size_t from = 0;
        // The <= gives one pass after the last bar, so a list not ending in "|" still yields its
        // last entry. With "a| b |" the choices are "a" and "b", the empty tail is dropped, and
        // from reaches 7 to end the loop.
        while (from <= rest.size()) {
            const std::size_t bar = std::min(rest.find('|', from), rest.size());
            const std::string_view choice = trimmed(rest.substr(from, bar - from));
            if (!choice.empty())
                found.field.choices.emplace_back(choice);
            from = bar + 1;
        }
        if (found.field.choices.empty())
            return std::nullopt;
        found.field.default_value = found.field.choices.front();
    } else {
        return std::nullopt;
    }
    found.has_default = true;
    return found;
}

PromptTemplate::PromptTemplate(std::string_view text)
{
    // Each placeholder closes the current piece and opens a new one, so there is always one more
    // piece than placeholders.
    _pieces.push_back({});
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t next = text.find('{', i);
        if (next == std::string_view::npos) {
            _pieces.back().literal.append(text.substr(i));
            break;
        }
        // The backslash is dropped and both braces are emitted. Scanning resumes after them, so
        // they cannot open a placeholder. This still marks a template, because filling changes the
        // text.
        if (next > i && text[next - 1] == '\\' && opens_at(text, next)) {
            _pieces.back().literal.append(text.substr(i, next - 1 - i));
            _pieces.back().literal.append("{{");
            _is_template = true;
            i = next + 2;
            continue;
        }
        _pieces.back().literal.append(text.substr(i, next - i));
        std::optional<TemplatePlaceholder> found = placeholder_at(text, next);
        // Only this one brace becomes literal and the scan resumes at the next byte. In "{{{a}}"
        // the first attempt reads the name-less "{a" and fails, then the second brace opens
        // "{{a}}".
        if (!found) {
            _pieces.back().literal.push_back('{');
            i = next + 1;
            continue;
        }
        i = next + found->length;
        _pieces.back().placeholder = _placeholders.size();
        _pieces.push_back({});
        _is_template = true;

        std::size_t field = _fields.size();
        if (!found->source) {
            const auto same = std::find_if(_fields.begin(), _fields.end(), [&](const TemplateField& f) {
                return f.name == found->field.name;
            });
            field = std::size_t(same - _fields.begin());
            // The first placeholder with a default or list decides: "{{A}} {{A=x}} {{A=y}}" ends
            // with default x, and a later bare "{{A}}" never clears it.
            if (same == _fields.end())
                _fields.push_back(found->field);
            else if (found->has_default && !_field_given[field])
                *same = found->field;
            _field_given.resize(_fields.size());
            _field_given[field] = _field_given[field] || found->has_default;
        }
        _field_of.push_back(field);
        _placeholders.push_back(std::move(*found));
    }
}

bool PromptTemplate::uses(TemplateSource source) const
{
    return std::any_of(_placeholders.begin(), _placeholders.end(),
                       [source](const TemplatePlaceholder& p) { return p.source == source; });
}

std::string PromptTemplate::fill(const TemplateValues& values) const
{
    std::string out;
    for (const Piece& piece : _pieces) {
        out.append(piece.literal);
        if (!piece.placeholder)
            continue;
        const TemplatePlaceholder& placeholder = _placeholders[*piece.placeholder];
        if (!placeholder.source) {
            const std::size_t field = _field_of[*piece.placeholder];
            // A field index past values.fields appends nothing, so a short fields vector leaves
            // those placeholders empty.
            if (field < values.fields.size())
                out.append(values.fields[field]);
            continue;
        }
        switch (*placeholder.source) {
        case TemplateSource::Clipboard: out.append(values.clipboard); break;
        case TemplateSource::Selection: out.append(values.selection); break;
        case TemplateSource::Date: out.append(values.date); break;
        case TemplateSource::Time: out.append(values.time); break;
        }
    }
    return out;
}

bool template_uses(std::string_view text, TemplateSource source)
{
    return text.find("{{") != std::string_view::npos && PromptTemplate(text).uses(source);
}

}  // namespace nimbrel
