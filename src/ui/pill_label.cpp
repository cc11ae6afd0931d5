/*
 * Draws prompt-template placeholders as pills under a label's own text. `_layout` lays the current
 * text out again the way QLabel does, as rich or plain text, and keeps the result until the text,
 * format, font, document rectangle, alignment or wrapping changes. Each layout maps the
 * placeholders found by PromptTemplate from UTF-8 byte offsets to UTF-16 positions and turns them
 * into per-line rectangles. `paintEvent` falls back to QLabel whenever there is no layout with
 * pills; otherwise it paints the frame, then the pills, then the text over them.
 */
#include "ui/pill_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "base/qt_text.h"
#include "library/prompt_template.h"
#include "ui/style.h"

namespace {

// Corner radius of the pills drawn in paintEvent.
constexpr qreal PILL_RADIUS = 4;
// The pill reaches a little past the braces, which carry some room of their own.
constexpr qreal PILL_OUTSET = 2;

// Where the placeholders of `text` lie, as positions in the text (UTF-16 units).
QVector<QPair<int, int>> placeholder_ranges(const QString& text)
{
    // PromptTemplate works on UTF-8, so its placeholder starts and lengths are byte offsets, while
    // Qt positions count UTF-16 units.
    QVector<QPair<int, int>> ranges;
    const std::string utf8 = nimbrel::to_utf8(text);
    const nimbrel::PromptTemplate tpl(utf8);
    // Byte offsets to UTF-16 positions, walking the text once.
    std::size_t byte = 0;
    int unit = 0;
    // The walk only moves forward: a target at or behind the current byte returns the current unit
    // unchanged, so targets must come in ascending order. It also assumes `byte` always sits on a
    // character's lead byte.
    const auto advance_to = [&](std::size_t target) {
        while (byte < target) {
            const unsigned char c = static_cast<unsigned char>(utf8[byte]);
            // Length comes from the lead byte; only four-byte characters take a surrogate pair.
            // Example: "é" is C3 A9, so 0xC3 < 0xE0 gives 2 bytes and 1 unit; an emoji's F0 lead
            // gives 4 bytes and 2 units.
            const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            byte += length;
            unit += length == 4 ? 2 : 1;
        }
        return unit;
    };
    for (const nimbrel::TemplatePlaceholder& placeholder : tpl.placeholders()) {
        const int start = advance_to(placeholder.start);
        // The end continues the walk from the start, so the text is scanned once over all
        // placeholders.
        const int end = advance_to(placeholder.start + placeholder.length);
        ranges.append({start, end});
    }
    return ranges;
}

// The rectangles that the characters [from, to) of a laid-out paragraph cover, one per line,
// relative to the paragraph's layout.
QVector<QRectF> span_rects(const QTextLayout& layout, int from, int to)
{
    QVector<QRectF> rects;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int line_end = line.textStart() + line.textLength();
        // Lines that only touch the span at its boundary are skipped as well.
        if (line_end <= from || line.textStart() >= to)
            continue;
        const qreal x1 = line.cursorToX(std::max(from, line.textStart()));
        const qreal x2 = line.cursorToX(std::min(to, line_end));
        // min and abs keep the width positive when x2 lies left of x1, as in right-to-left text.
        rects.append(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height()));
    }
    return rects;
}

// On whole pixels, so that the 1 px frame is drawn crisp.
QRectF pill_of(const QRectF& span)
{
    // Widened by the outset, then rounded outward to whole pixels and shrunk by half a pixel so a
    // 1 px pen centred on the edge fills exactly one pixel. Example: a span from x 10.3 to 40.6
    // becomes 8.3 to 42.6, then 8 to 43, then 8.5 to 42.5.
    const QRect cells = span.adjusted(-PILL_OUTSET, 0, PILL_OUTSET, 0).toAlignedRect();
    return QRectF(cells).adjusted(0.5, 0.5, -0.5, -0.5);
}

// Rich text, as QLabel's own document holds it: the root frame without margin, as wide as the
// document rectangle, drawn from its top-left corner (lower down when centred vertically).
class RichLayout : public PillLabel::Layout {
public:
    RichLayout(const QString& html, const QFont& font, const QRectF& area, Qt::Alignment alignment,
               bool wrap)
    {
        _document.setUndoRedoEnabled(false);
        _document.setDefaultFont(font);
        _document.setDocumentMargin(0);
        QTextOption option = _document.defaultTextOption();
        option.setAlignment(alignment);
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        _document.setDefaultTextOption(option);
        _document.setHtml(html);
        // The width is set before the size is read, so the height includes the wrapping.
        _document.setTextWidth(area.width());
        const qreal height = _document.size().height();
        qreal top = area.top();
        // The offset is clamped at 0: text taller than the area starts at its top and is cut at
        // the bottom by the clip.
        if (alignment & Qt::AlignVCenter)
            top += std::max<qreal>((area.height() - height) / 2, 0);
        else if (alignment & Qt::AlignBottom)
            top += std::max<qreal>(area.height() - height, 0);
        _clip = QRectF(area.left(), top, area.width(), area.height()).toAlignedRect();
        _origin = _clip.topLeft();

        // Positions are searched in the document's plain text so that they line up with the
        // document's own character positions, which blocks use.
        for (const auto& [start, end] : placeholder_ranges(_document.toPlainText())) {
            // A placeholder that crosses paragraphs gives one piece per block it reaches.
            for (QTextBlock block = _document.findBlock(start); block.isValid() && block.position() < end;
                 block = block.next()) {
                const QTextLayout* layout = block.layout();
                const int from = std::max(start, block.position()) - block.position();
                // block.length() counts the block's separator, so `to` can reach one past the
                // block's last character.
                const int to = std::min(end, block.position() + block.length()) - block.position();
                for (const QRectF& span : span_rects(*layout, from, to))
                    pills.append(pill_of(span.translated(layout->position() + _origin)));
            }
        }
    }

    void draw(QPainter& painter, const QColor& color) const override
    {
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, color);
        painter.save();
        painter.translate(_origin);
        // The clip is given in document coordinates, because the painter was just translated to
        // the origin.
        painter.setClipRect(QRectF(_clip).translated(-_origin), Qt::IntersectClip);
        _document.documentLayout()->draw(&painter, context);
        painter.restore();
    }

private:
    QTextDocument _document;
    QRect _clip;
    QPointF _origin;
};

// Plain text, as QPainter::drawText lays out a label's plain text: lines broken at line feeds,
// placed on whole pixels with the font's leading between them, the block centred vertically
// unless aligned to the top or bottom.
class PlainLayout : public PillLabel::Layout {
public:
    // The text is taken by value because line breaks are rewritten in place.
    PlainLayout(QString text, const QFont& font, const QRectF& area, Qt::Alignment alignment, bool wrap)
        : _area(area)
    {
        // One-for-one replacements keep every position, so placeholder ranges found later still
        // match the label's text; a line separator forces a break in QTextLayout.
        for (QChar& c : text) {
            if (c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
            else if (c == QLatin1Char('\n'))
                c = QChar::LineSeparator;
        }
        _layout.setText(text);
        _layout.setFont(font);
        const QFontMetricsF metrics(font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        // Labels expand tabs to eight widths of "x".
        option.setTabStopDistance(std::round(metrics.horizontalAdvance(QLatin1Char('x')) * 8));
        // Without wrapping, trailing spaces count toward the line's width.
        if (!wrap)
            option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
        _layout.setTextOption(option);
        _layout.setCacheEnabled(true);

        // Unwrapped lines get a width so large that only line separators break them.
        const qreal line_width = wrap ? std::max<qreal>(0, std::floor(area.width())) : 0x01000000;
        const qreal leading = metrics.leading();
        qreal height = -leading;
        qreal width = 0;
        _layout.beginLayout();
        for (QTextLine line = _layout.createLine(); line.isValid(); line = _layout.createLine()) {
            line.setLineWidth(line_width);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        _layout.endLayout();

        qreal top = area.top();
        // Unlike the rich layout, there is no clamping here: text taller than the area rises above
        // it when aligned to the bottom or centred.
        if (alignment & Qt::AlignBottom)
            top += area.height() - height;
        else if (alignment & Qt::AlignVCenter)
            top += (area.height() - height) / 2;
        _origin = QPointF(area.left(), top);
        // Clipping is set up only when the laid-out block leaves the area.
        _clip = !area.contains(QRectF(_origin, QSizeF(width, height)));

        for (const auto& [start, end] : placeholder_ranges(text))
            for (const QRectF& span : span_rects(_layout, start, end))
                pills.append(pill_of(span.translated(_origin)));
    }

    void draw(QPainter& painter, const QColor& color) const override
    {
        painter.save();
        painter.setPen(color);
        if (_clip)
            painter.setClipRect(_area, Qt::IntersectClip);
        _layout.draw(&painter, _origin);
        painter.restore();
    }

private:
    QTextLayout _layout;
    QRectF _area;
    QPointF _origin;
    bool _clip = false;
};

}  // namespace

PillLabel::PillLabel(QWidget* parent) : QLabel(parent) {}

PillLabel::~PillLabel() = default;

void PillLabel::set_pills(bool on)
{
    // Setting the same value again does not repaint.
    if (on == _pills)
        return;
    _pills = on;
    update();
}

QRectF PillLabel::_document_rect() const
{
    QRect area = contentsRect();
    // The margin is taken off all four sides before the indent is applied.
    area.adjust(margin(), margin(), -margin(), -margin());
    int room = indent();
    // Without an indent of its own, a label with a frame keeps half an "x" from it.
    if (room < 0 && frameWidth())
        room = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    // The room applies only to the sides the text is aligned to, so horizontally centred text gets
    // none across.
    if (room > 0) {
        const Qt::Alignment align = alignment();
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + room);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - room);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + room);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - room);
    }
    return area;
}

const PillLabel::Layout* PillLabel::_layout() const
{
    const QString shown = text();
    // A cheap test before any template parsing; such text is drawn by QLabel alone.
    if (!_pills || !shown.contains(QLatin1String("{{")))
        return nullptr;
    const QRectF area = _document_rect();
    // The layout is rebuilt only when one of its inputs differs from the ones it was made from.
    if (!_laid_out || shown != _made_text || textFormat() != _made_format || font() != _made_font ||
        area != _made_rect || alignment() != _made_alignment || wordWrap() != _made_wrap) {
        _made_text = shown;
        _made_format = textFormat();
        _made_font = font();
        _made_rect = area;
        _made_alignment = alignment();
        _made_wrap = wordWrap();
        // The same choice QLabel makes for AutoText.
        const bool rich = textFormat() == Qt::RichText ||
                          (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
        if (rich)
            _laid_out = std::make_unique<RichLayout>(shown, font(), area, alignment(), wordWrap());
        else
            _laid_out = std::make_unique<PlainLayout>(shown, font(), area, alignment(), wordWrap());
    }
    // A layout that found no placeholders is still cached, but null is returned so QLabel paints
    // the text alone.
    return _laid_out->pills.isEmpty() ? nullptr : _laid_out.get();
}

QVector<QRectF> PillLabel::pill_rects() const
{
    const Layout* layout = _layout();
    return layout ? layout->pills : QVector<QRectF>();
}

void PillLabel::paintEvent(QPaintEvent* event)
{
    const Layout* layout = _layout();
    if (!layout) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.save();
    // The pills are clipped to the contents so that outset pills cannot cover the frame.
    painter.setClipRect(contentsRect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(nimbrel::palette::border), 1));
    painter.setBrush(QColor(nimbrel::palette::accent_light));
    for (const QRectF& rect : layout->pills)
        painter.drawRoundedRect(rect, PILL_RADIUS, PILL_RADIUS);
    painter.restore();
    // Drawn after the pills so the text lies on top; a disabled label takes the palette's Text
    // role in its current, disabled colour group.
    layout->draw(painter, palette().color(isEnabled() ? foregroundRole() : QPalette::Text));
}
