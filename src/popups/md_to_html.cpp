#include "popups/md_to_html.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <QChar>
#include <QLatin1String>

#include "ui/style.h"

namespace nimbrel {
namespace {

// The converter works on code points, so that lengths, word characters and digits outside the
// Basic Multilingual Plane are judged like any other character.
using Text = std::u32string;
using View = std::u32string_view;

// Escapes and inline tags travel through the inline steps as single values beyond the last code
// point and are spelled out once, at the end. No input character can be mistaken for one, and a
// long code-span tag is not copied by every later step. Like the text they stand for, they
// contain no marker and are no word character.
enum Token : char32_t {
    AMP = 0x110000,
    LT,
    GT,
    CODE_OPEN,
    CODE_CLOSE,
    BOLD_OPEN,
    BOLD_CLOSE,
    ITALIC_OPEN,
    ITALIC_CLOSE,
    STRIKE_OPEN,
    STRIKE_CLOSE,
    TOKEN_END
};

const char CODE_OPEN_TEXT[] =
    "<code style=\"background:#F0F0F0; padding:1px 5px; border-radius:3px; font-size:13px; "
    "font-family:Consolas,monospace;\">";

const char* const TOKEN_TEXT[] = {
    "&amp;",
    "&lt;",
    "&gt;",
    CODE_OPEN_TEXT,
    "</code>",
    "<b>",
    "</b>",
    "<i>",
    "</i>",
    "<s>",
    "</s>",
};
static_assert(sizeof(TOKEN_TEXT) / sizeof(TOKEN_TEXT[0]) == TOKEN_END - AMP, "one text per token");

const char* const CODE_BLOCK_OPEN =
    "<pre style=\"background:#F5F5F5; padding:10px 14px; border-radius:6px; font-size:13px; "
    "font-family:Consolas,monospace; white-space:pre-wrap; color:";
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
    return c == U'_' || (c <= QChar::LastValidCodePoint && QChar::isLetterOrNumber(uint(c)));
}

void escape_into(Text& out, View text)
{
    for (const char32_t c : text) {
        if (c == U'&')
            out.push_back(AMP);
        else if (c == U'<')
            out.push_back(LT);
        else if (c == U'>')
            out.push_back(GT);
        else
            out.push_back(c);
    }
}

// Appends text holding tokens, spelling them out.
void append_html(QString& out, View text)
{
    for (const char32_t c : text) {
        if (c >= AMP) {
            out += QLatin1String(TOKEN_TEXT[c - AMP]);
        } else if (QChar::requiresSurrogates(uint(c))) {
            out += QChar(QChar::highSurrogate(uint(c)));
            out += QChar(QChar::lowSurrogate(uint(c)));
        } else {
            out += QChar(char16_t(c));
        }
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
// Like every step, writes `out` only when something is replaced, and says whether it did.
bool replace_code_spans(const Text& s, Text& out)
{
    bool changed = false;
    std::size_t copied = 0;
    for_each_line(s, [&](std::size_t pos, std::size_t line_end) {
        const View line = View(s).substr(0, line_end);
        while (true) {
            const std::size_t open = line.find(U'`', pos);
            if (open == View::npos)
                return;
            const std::size_t close = line.find(U'`', open + 1);
            if (close == View::npos)
                return;
            if (close == open + 1) {  // "``" holds nothing; the second may still open a span
                pos = close;
                continue;
            }
            if (!std::exchange(changed, true))
                out.clear();
            out.append(s, copied, open - copied);
            out.push_back(CODE_OPEN);
            out.append(s, open + 1, close - open - 1);
            out.push_back(CODE_CLOSE);
            pos = copied = close + 1;
        }
    });
    if (changed)
        out.append(s, copied, Text::npos);
    return changed;
}

// Replaces every `marker` content `marker` with the tokens around the content: the content is at
// least one character and the shortest that completes the pair, pairs are taken left to right
// without overlap. With `word_bounded`, an opening marker must not follow a word character and a
// closing one must not precede one.
//
// Once an opening marker finds no partner, no later one on the same line can (its candidates are
// a subset), so every line is scanned once.
bool replace_pairs(const Text& s, Text& out, View marker, Token open_token, Token close_token,
                   bool word_bounded)
{
    const std::size_t m = marker.size();
    bool changed = false;
    std::size_t copied = 0;
    for_each_line(s, [&](std::size_t pos, std::size_t line_end) {
        const View line = View(s).substr(0, line_end);
        const auto opens_at = [&](std::size_t at) {
            return !(word_bounded && at > 0 && is_word(line[at - 1]));
        };
        const auto closes_at = [&](std::size_t at) {
            return !(word_bounded && at + m < line.size() && is_word(line[at + m]));
        };
        while (true) {
            std::size_t open = line.find(marker, pos);
            while (open != View::npos && !opens_at(open))
                open = line.find(marker, open + 1);
            if (open == View::npos)
                return;
            std::size_t close = line.find(marker, open + m + 1);
            while (close != View::npos && !closes_at(close))
                close = line.find(marker, close + 1);
            if (close == View::npos)
                return;
            if (!std::exchange(changed, true))
                out.clear();
            out.append(s, copied, open - copied);
            out.push_back(open_token);
            out.append(s, open + m, close - open - m);
            out.push_back(close_token);
            pos = copied = close + m;
        }
    });
    if (changed)
        out.append(s, copied, Text::npos);
    return changed;
}

// The seven inline steps. A step that replaces something reads one buffer and writes the other;
// the two are kept from line to line, so that a long text does not allocate afresh for every
// step, and a step that finds nothing copies nothing.
class InlineSteps {
public:
    // One line's worth of text after the seven steps, with tokens for escapes and tags; valid
    // until the next call.
    const Text& run(View text)
    {
        Text* in = &_a;
        Text* out = &_b;
        in->clear();
        in->reserve(text.size());
        escape_into(*in, text);
        const auto next = [&](bool changed) {
            if (changed)
                std::swap(in, out);
        };
        next(replace_code_spans(*in, *out));
        next(replace_pairs(*in, *out, U"**", BOLD_OPEN, BOLD_CLOSE, false));
        next(replace_pairs(*in, *out, U"__", BOLD_OPEN, BOLD_CLOSE, false));
        next(replace_pairs(*in, *out, U"*", ITALIC_OPEN, ITALIC_CLOSE, false));
        next(replace_pairs(*in, *out, U"_", ITALIC_OPEN, ITALIC_CLOSE, true));
        next(replace_pairs(*in, *out, U"~~", STRIKE_OPEN, STRIKE_CLOSE, false));
        return *in;
    }

private:
    Text _a;
    Text _b;
};

// Code points of [begin, end) into `out`; a lone surrogate becomes U+FFFD.
void to_text(const QChar* begin, const QChar* end, Text& out)
{
    out.clear();
    out.reserve(std::size_t(end - begin));
    for (const QChar* at = begin; at != end; ++at) {
        if (at->isHighSurrogate() && at + 1 != end && at[1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(at[0], at[1]));
            ++at;
        } else if (at->isSurrogate()) {
            out.push_back(QChar::ReplacementCharacter);
        } else {
            out.push_back(at->unicode());
        }
    }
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

// What the elements are written for: the HTML subset as such, or a label of Qt's, whose rich
// text draws neither the border of a rule nor that of a block.
enum class Form { html, qt_label };

// The label's forms of the rule and the code block: one-cell tables, whose cell borders Qt
// draws. The rule is the top border of an empty cell, the code block's frame that of the cell
// around it, which also carries the block's background and padding.
const char* const LABEL_RULE_OPEN =
    "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin:8px 0;"
    " border-collapse:collapse;\"><tr><td style=\"font-size:1px; border-top:1px solid ";
const char* const LABEL_RULE_CLOSE = ";\"></td></tr></table>";
const char* const LABEL_CODE_OPEN =
    "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin:6px 0;"
    " border-collapse:collapse;\"><tr><td style=\"background:#F5F5F5; padding:10px 14px;"
    " border:1px solid ";
const char* const LABEL_CODE_PRE =
    ";\"><pre style=\"line-height:160%; margin:0; font-size:13px; font-family:Consolas,monospace;"
    " white-space:pre-wrap; color:";
// The label's line spacing, 1.6 times a line's height. Qt spaces a block's lines by the block's
// own line height alone (one set around the elements reaches only the first), so each element
// carries it.
const char* const LABEL_LINE_HEIGHT = "line-height:160%; ";
const char* const LABEL_CODE_CLOSE = "</pre></td></tr></table>";

class Converter {
public:
    explicit Converter(Form form) : _form(form) {}

    QString run(const QString& text)
    {
        _out.reserve(int(std::min<qint64>(qint64(text.size()) * 3 / 2 + 64, 1 << 28)));
        // Line by line, so that only the output grows with the text.
        const QChar* const end = text.constEnd();
        const QChar* begin = text.constBegin();
        while (true) {
            const QChar* const line_end = std::find(begin, end, QChar(u'\n'));
            to_text(begin, line_end, _line);
            convert_line(_line);
            if (line_end == end)
                break;
            begin = line_end + 1;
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
            escape_into(_code, line);
        } else if (parse_heading(line, item)) {
            start_paragraph("font-size:");
            _out += QString::number(item.level_or_size);
            _out += QLatin1String("px; font-weight:700; margin:8px 0 4px 0;\">");
            finish_with_inline(item.text);
        } else if (is_rule(stripped)) {
            const bool label = _form == Form::qt_label;
            start_element(label ? LABEL_RULE_OPEN : "<hr style=\"border:none; border-top:1px solid ");
            _out += QLatin1String(palette::border);
            _out += QLatin1String(label ? LABEL_RULE_CLOSE : "; margin:8px 0;\">");
        } else if (parse_bullet(line, item)) {
            start_item(item.level_or_size);
            _out += QStringLiteral("\u2022 ");
            finish_with_inline(item.text);
        } else if (parse_numbered(line, item)) {
            start_item(item.level_or_size);
            append_html(_out, item.digits);
            _out += QLatin1String(". ");
            finish_with_inline(item.text);
        } else if (stripped.empty()) {
            start_element(BLANK_LINE);
        } else {
            start_paragraph("margin:3px 0;\">");
            finish_with_inline(line);
        }
    }

    void start_element(const char* opening)
    {
        if (_elements++ > 0)
            _out += QLatin1Char('\n');
        _out += QLatin1String(opening);
    }

    // A paragraph element, whose style goes on with `style`.
    void start_paragraph(const char* style)
    {
        start_element("<p style=\"");
        if (_form == Form::qt_label)
            _out += QLatin1String(LABEL_LINE_HEIGHT);
        _out += QLatin1String(style);
    }

    void start_item(int level)
    {
        start_paragraph("margin:2px 0 2px ");
        _out += QString::number(16 + 16 * level);
        _out += QLatin1String("px;\">");
    }

    void finish_with_inline(View text)
    {
        append_html(_out, _inline_steps.run(text));
        _out += QLatin1String("</p>");
    }

    void write_code_block()
    {
        // In the label the frame is the cell's, around a block without one.
        const bool label = _form == Form::qt_label;
        start_element(label ? LABEL_CODE_OPEN : CODE_BLOCK_OPEN);
        if (label) {
            _out += QLatin1String(palette::border);
            _out += QLatin1String(LABEL_CODE_PRE);
        }
        _out += QLatin1String(palette::text);
        if (!label) {
            _out += QLatin1String("; border:1px solid ");
            _out += QLatin1String(palette::border);
        }
        _out += QLatin1String(";\">");
        append_html(_out, _code);
        _out += QLatin1String(label ? LABEL_CODE_CLOSE : "</pre>");
        _code.clear();
        _code_lines = 0;
    }

    const Form _form;
    QString _out;
    Text _line;
    InlineSteps _inline_steps;
    std::size_t _elements = 0;
    bool _in_code = false;
    Text _code;  // escaped lines joined by line feeds
    std::size_t _code_lines = 0;
};

}  // namespace

QString md_to_html(const QString& text)
{
    return Converter(Form::html).run(text);
}

QString md_to_label_html(const QString& text)
{
    return Converter(Form::qt_label).run(text);
}

QString _inline(const QString& text)
{
    Text line;
    to_text(text.constBegin(), text.constEnd(), line);
    QString html;
    append_html(html, InlineSteps().run(line));
    return html;
}

}  // namespace nimbrel
