#include "popups/md_to_html.h"

#include <string>
#include <string_view>

#include <QChar>
#include <QVector>

#include "app/style.h"

namespace nimbrel {
namespace {

// The converter works on code points, so that lengths, word characters and digits outside the
// Basic Multilingual Plane are judged like any other character.
using Text = std::u32string;
using View = std::u32string_view;

const char* const CODE_BLOCK_OPEN =
    "<pre style=\"background:#F5F5F5; padding:10px 14px; border-radius:6px; font-size:13px; "
    "font-family:Consolas,monospace; white-space:pre-wrap; color:";
const char* const CODE_SPAN_OPEN =
    "<code style=\"background:#F0F0F0; padding:1px 5px; border-radius:3px; font-size:13px; "
    "font-family:Consolas,monospace;\">";
const char* const BLANK_LINE = "<p style=\"margin:0; line-height:8px;\">&nbsp;</p>";
const int HEADING_SIZES[] = {22, 19, 17, 15, 14, 13};

bool is_space(char32_t c)
{
    return QChar::isSpace(uint(c));
}

bool is_digit(char32_t c)
{
    return QChar::isDigit(uint(c));
}

bool is_word(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(uint(c));
}

void append_ascii(Text& out, const char* ascii)
{
    for (; *ascii; ++ascii)
        out.push_back(char32_t(static_cast<unsigned char>(*ascii)));
}

void append_number(Text& out, int number)
{
    append_ascii(out, std::to_string(number).c_str());
}

void append_escaped(Text& out, View text)
{
    for (const char32_t c : text) {
        if (c == U'&')
            append_ascii(out, "&amp;");
        else if (c == U'<')
            append_ascii(out, "&lt;");
        else if (c == U'>')
            append_ascii(out, "&gt;");
        else
            out.push_back(c);
    }
}

View strip(View text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::size_t skip_spaces(View text, std::size_t pos)
{
    while (pos < text.size() && is_space(text[pos]))
        ++pos;
    return pos;
}

// Calls `on_line(line_begin, line_end)` for every line of `text`; a match never spans two lines.
template <typename OnLine>
void for_each_line(const Text& text, OnLine on_line)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(U'\n', begin);
        if (end == Text::npos)
            end = text.size();
        on_line(begin, end);
        begin = end + 1;
    }
}

// Code spans: a back-quote, one or more characters other than a back-quote, a back-quote.
Text replace_code_spans(const Text& s)
{
    Text out;
    out.reserve(s.size());
    std::size_t copied = 0;
    for_each_line(s, [&](std::size_t pos, std::size_t line_end) {
        while (true) {
            const std::size_t open = s.find(U'`', pos);
            if (open >= line_end)
                return;
            const std::size_t close = s.find(U'`', open + 1);
            if (close >= line_end)
                return;
            if (close == open + 1) {  // "``" holds nothing; the second may still open a span
                pos = close;
                continue;
            }
            out.append(s, copied, open - copied);
            append_ascii(out, CODE_SPAN_OPEN);
            out.append(s, open + 1, close - open - 1);
            append_ascii(out, "</code>");
            pos = copied = close + 1;
        }
    });
    out.append(s, copied, Text::npos);
    return out;
}

// Replaces every `marker` content `marker` with the tags around the content: the content is at
// least one character and the shortest that completes the pair, pairs are taken left to right
// without overlap. With `word_bounded`, an opening marker must not follow a word character and a
// closing one must not precede one.
//
// Once an opening marker finds no partner, no later one on the same line can (its candidates are
// a subset), so every line is scanned once.
Text replace_pairs(const Text& s, View marker, const char* open_tag, const char* close_tag,
                   bool word_bounded)
{
    const std::size_t m = marker.size();
    const auto marker_at = [&](std::size_t pos, std::size_t line_end) {
        return pos + m <= line_end && View(s).substr(pos, m) == marker;
    };
    const auto opens_at = [&](std::size_t pos, std::size_t line_end) {
        return marker_at(pos, line_end) && !(word_bounded && pos > 0 && is_word(s[pos - 1]));
    };
    const auto closes_at = [&](std::size_t pos, std::size_t line_end) {
        return marker_at(pos, line_end) && !(word_bounded && pos + m < s.size() && is_word(s[pos + m]));
    };

    Text out;
    out.reserve(s.size());
    std::size_t copied = 0;
    for_each_line(s, [&](std::size_t pos, std::size_t line_end) {
        while (true) {
            std::size_t open = pos;
            while (open < line_end && !opens_at(open, line_end))
                ++open;
            if (open >= line_end)
                return;
            std::size_t close = open + m + 1;
            while (close < line_end && !closes_at(close, line_end))
                ++close;
            if (close >= line_end)
                return;
            out.append(s, copied, open - copied);
            append_ascii(out, open_tag);
            out.append(s, open + m, close - open - m);
            append_ascii(out, close_tag);
            pos = copied = close + m;
        }
    });
    out.append(s, copied, Text::npos);
    return out;
}

Text inline_text(View text)
{
    Text escaped;
    escaped.reserve(text.size());
    append_escaped(escaped, text);
    Text s = replace_code_spans(escaped);
    s = replace_pairs(s, U"**", "<b>", "</b>", false);
    s = replace_pairs(s, U"__", "<b>", "</b>", false);
    s = replace_pairs(s, U"*", "<i>", "</i>", false);
    s = replace_pairs(s, U"_", "<i>", "</i>", true);
    return replace_pairs(s, U"~~", "<s>", "</s>", false);
}

Text to_text(const QString& text)
{
    const QVector<uint> ucs4 = text.toUcs4();
    return Text(ucs4.cbegin(), ucs4.cend());
}

QString to_qstring(const Text& text)
{
    return QString::fromUcs4(text.data(), int(text.size()));
}

bool is_fence(View stripped)
{
    return stripped.substr(0, 3) == U"```";
}

bool is_rule(View stripped)
{
    if (stripped.size() < 3)
        return false;
    const char32_t kind = stripped[0];
    if (kind != U'*' && kind != U'-' && kind != U'_')
        return false;
    return stripped.find_first_not_of(kind) == View::npos;
}

// The pieces of a heading, bulleted or numbered line; `text` is what follows the marker's
// run of white space.
struct Item {
    int level_or_size = 0;
    View digits;
    View text;
};

bool parse_heading(View line, Item& item)
{
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == U'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || !is_space(line[hashes]))
        return false;
    item.level_or_size = HEADING_SIZES[hashes - 1];
    item.text = line.substr(skip_spaces(line, hashes));
    return true;
}

bool parse_bullet(View line, Item& item)
{
    const std::size_t indent = skip_spaces(line, 0);
    if (indent + 1 >= line.size())
        return false;
    const char32_t marker = line[indent];
    if ((marker != U'-' && marker != U'*' && marker != U'+') || !is_space(line[indent + 1]))
        return false;
    item.level_or_size = int(indent / 2);
    item.text = line.substr(skip_spaces(line, indent + 1));
    return true;
}

bool parse_numbered(View line, Item& item)
{
    const std::size_t indent = skip_spaces(line, 0);
    std::size_t end = indent;
    while (end < line.size() && is_digit(line[end]))
        ++end;
    if (end == indent || end + 1 >= line.size() || line[end] != U'.' || !is_space(line[end + 1]))
        return false;
    item.level_or_size = int(indent / 2);
    item.digits = line.substr(indent, end - indent);
    item.text = line.substr(skip_spaces(line, end + 1));
    return true;
}

class Converter {
public:
    Text run(const Text& text)
    {
        std::size_t begin = 0;
        while (true) {
            const std::size_t end = text.find(U'\n', begin);
            convert_line(View(text).substr(begin, end == Text::npos ? Text::npos : end - begin));
            if (end == Text::npos)
                break;
            begin = end + 1;
        }
        if (_in_code && _code_lines > 0)
            write_code_block();
        return std::move(_out);
    }

private:
    void convert_line(View line)
    {
        const View stripped = strip(line);
        Item item;
        if (is_fence(stripped)) {
            if (_in_code)
                write_code_block();
            _in_code = !_in_code;
        } else if (_in_code) {
            if (_code_lines++ > 0)
                _code.push_back(U'\n');
            append_escaped(_code, line);
        } else if (parse_heading(line, item)) {
            start_element("<p style=\"font-size:");
            append_number(_out, item.level_or_size);
            append_ascii(_out, "px; font-weight:700; margin:8px 0 4px 0;\">");
            finish_with_inline(item.text);
        } else if (is_rule(stripped)) {
            start_element("<hr style=\"border:none; border-top:1px solid ");
            append_ascii(_out, palette::border);
            append_ascii(_out, "; margin:8px 0;\">");
        } else if (parse_bullet(line, item)) {
            start_item(item.level_or_size);
            _out.append(U"\u2022 ");
            finish_with_inline(item.text);
        } else if (parse_numbered(line, item)) {
            start_item(item.level_or_size);
            _out.append(item.digits);
            append_ascii(_out, ". ");
            finish_with_inline(item.text);
        } else if (stripped.empty()) {
            start_element(BLANK_LINE);
        } else {
            start_element("<p style=\"margin:3px 0;\">");
            finish_with_inline(line);
        }
    }

    void start_element(const char* opening)
    {
        if (_elements++ > 0)
            _out.push_back(U'\n');
        append_ascii(_out, opening);
    }

    void start_item(int level)
    {
        start_element("<p style=\"margin:2px 0 2px ");
        append_number(_out, 16 + 16 * level);
        append_ascii(_out, "px;\">");
    }

    void finish_with_inline(View text)
    {
        _out.append(inline_text(text));
        append_ascii(_out, "</p>");
    }

    void write_code_block()
    {
        start_element(CODE_BLOCK_OPEN);
        append_ascii(_out, palette::text);
        append_ascii(_out, "; border:1px solid ");
        append_ascii(_out, palette::border);
        append_ascii(_out, ";\">");
        _out.append(_code);
        append_ascii(_out, "</pre>");
        _code.clear();
        _code_lines = 0;
    }

    Text _out;
    int _elements = 0;
    bool _in_code = false;
    Text _code;  // escaped lines joined by line feeds
    int _code_lines = 0;
};

}  // namespace

QString md_to_html(const QString& text)
{
    return to_qstring(Converter().run(to_text(text)));
}

QString _inline(const QString& text)
{
    return to_qstring(inline_text(to_text(text)));
}

}  // namespace nimbrel
