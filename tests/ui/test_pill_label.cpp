/*
 * Checks that PillLabel draws its text exactly as a plain QLabel would, and adds filled pills only
 * under {{…}} placeholders. Each case sets up a QLabel and a PillLabel the same way through
 * set_up. Both are rendered onto white with picture and compared pixel by pixel, ignoring only
 * pixels inside the rects from pill_rects. Other cases check which texts yield no pills, and that
 * the rects are recomputed when the text, the width or the pill setting changes.
 */
#include <QtTest>

#include <QImage>
#include <QLabel>

#include "ui/pill_label.h"
#include "ui/style.h"

namespace {

// The looks of the two labels that draw pills: the card's snippet and the preview's text.
const char SNIPPET_STYLE[] = "color: #AAAAAA; font-size: 14px; background: transparent;";
const char PREVIEW_STYLE[] = "QLabel { color: #111111; padding: 12px 16px; font-size: 14px; background: transparent; }";

// Holds everything that decides how QLabel lays out its text, so one Look gives the reference and
// the tested label the same layout.
struct Look {
    QString style;
    Qt::TextFormat format;
    bool wrap;
    Qt::Alignment alignment;
    QSize size;
};

void set_up(QLabel& label, const Look& look, const QString& text)
{
    label.setStyleSheet(look.style);
    label.setTextFormat(look.format);
    label.setWordWrap(look.wrap);
    label.setAlignment(look.alignment);
    label.setText(text);
    label.resize(look.size);
    // Applies the style sheet now, so font and padding are settled before pill_rects or a render
    // reads them.
    label.ensurePolished();
}

QImage picture(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // Rendering onto opaque white keeps the two pictures comparable, even though the style sheets
    // ask for a transparent background.
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool inside(const QVector<QRectF>& rects, const QPoint& p)
{
    for (const QRectF& rect : rects)
        if (rect.toAlignedRect().contains(p))
            return true;
    return false;
}

// Pixels of `a` and `b` that differ outside the pills.
int differences_outside(const QImage& a, const QImage& b, const QVector<QRectF>& pills)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !inside(pills, QPoint(x, y)))
                ++count;
    return count;
}

}  // namespace

// Lets Look travel through QTest::addColumn and QFETCH, which keep data-driven values in QVariant.
Q_DECLARE_METATYPE(Look)

class TestPillLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pills_lie_under_the_placeholders_data()
    {
        QTest::addColumn<Look>("look");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pills");
        const Look snippet{SNIPPET_STYLE, Qt::PlainText, false, Qt::AlignLeft | Qt::AlignVCenter, {420, 44}};
        const Look preview{PREVIEW_STYLE, Qt::RichText, true, Qt::AlignTop | Qt::AlignLeft, {360, 200}};
        const Look plain_preview{PREVIEW_STYLE, Qt::PlainText, true, Qt::AlignTop | Qt::AlignLeft, {360, 200}};
        QTest::addRow("snippet, one line") << snippet << "以{{语气}}的语气回复：{{选中}}" << 2;
        QTest::addRow("snippet, two lines") << snippet << "Review this: {{selection}}\n{{date}} — done …" << 2;
        // The trailing placeholder is never closed, so only the first one makes a pill.
        QTest::addRow("snippet, cut placeholder") << snippet << "把{{语气=正式}}翻译成英文{{language" << 1;
        QTest::addRow("preview, Markdown")
            << preview
            << "<div style=\"line-height:160%;\"><p><b>翻译</b>成{{语言:英文|日语}}：</p>"
               "<p>{{selection}} and a long line that wraps around {{target language}} at the end</p></div>"
            << 3;
        QTest::addRow("preview, plain text, wrapped")
            << plain_preview << "Please translate the following into {{language=English}}, keeping the tone "
                                "{{tone:formal|casual}} and the facts as they are:\n\n{{clipboard}}"
            << 3;
    }

    // The text falls exactly where QLabel puts it; the pills lie under the placeholders alone.
    void pills_lie_under_the_placeholders()
    {
        QFETCH(Look, look);
        QFETCH(QString, text);
        QFETCH(int, pills);
        QLabel reference;
        set_up(reference, look, text);
        PillLabel label;
        set_up(label, look, text);
        // With pills off, the label must match a QLabel pixel for pixel.
        QVERIFY(label.pill_rects().isEmpty());  // pills are off until asked for
        QCOMPARE(picture(label), picture(reference));

        label.set_pills(true);
        const QVector<QRectF> rects = label.pill_rects();
        // The table gives a lower bound, not an exact count, and the number found is printed when
        // it falls short.
        QVERIFY2(rects.size() >= pills, qPrintable(QString::number(rects.size())));
        const QImage drawn = picture(label);
        QCOMPARE(differences_outside(drawn, picture(reference), rects), 0);
        const QColor fill(nimbrel::palette::accent_light);
        for (const QRectF& rect : rects) {
            // Every rect must at least touch the label's own area.
            QVERIFY(QRectF(label.rect()).intersects(rect));
            // The pill's fill shows between the characters of its placeholder.
            int filled = 0;
            // Samples one row 4 pixels above the rect's centre, skipping 2 pixels at the left and
            // 1 at the right. A single pixel of exactly accent_light there proves the fill was
            // drawn.
            for (int x = int(rect.left()) + 2; x < int(rect.right()) - 1; ++x)
                filled += drawn.pixelColor(x, int(rect.center().y()) - 4) == fill ? 1 : 0;
            QVERIFY2(filled > 0, qPrintable(QStringLiteral("no fill in %1,%2").arg(rect.x()).arg(rect.y())));
        }
    }

    void no_pills_without_a_placeholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("no braces") << "请帮我润色这段文字";
        // Spaces inside the braces, single braces and an emoji name all leave the text without a
        // placeholder.
        QTest::addRow("braces that hold none") << "{{ name }} {x} {{😀}}";
        // A backslash before the braces keeps them from forming a placeholder.
        QTest::addRow("escaped") << "\\{{date}}";
    }

    void no_pills_without_a_placeholder()
    {
        QFETCH(QString, text);
        PillLabel label;
        label.setTextFormat(Qt::PlainText);
        label.set_pills(true);
        label.setText(text);
        label.resize(300, 30);
        QVERIFY(label.pill_rects().isEmpty());
    }

    // The pills follow the text: a new text, a narrower label, pills turned off.
    void pills_follow_the_text()
    {
        PillLabel label;
        label.setTextFormat(Qt::PlainText);
        label.setWordWrap(true);
        label.set_pills(true);
        label.setText(QStringLiteral("{{a}}"));
        // The rects are read only after the resize, so they reflect text laid out 300 pixels wide.
        label.resize(300, 100);
        QCOMPARE(label.pill_rects().size(), 1);
        label.setText(QStringLiteral("{{a}} {{b}} {{c}}"));
        const QVector<QRectF> wide = label.pill_rects();
        QCOMPARE(wide.size(), 3);
        // While the label is wide, all three pills sit on one line.
        QCOMPARE(wide[0].top(), wide[2].top());
        // Makes the label exactly as wide as the first two placeholders, so the third must wrap to
        // a lower line.
        label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("{{a}} {{b}}")), 100);
        const QVector<QRectF> narrow = label.pill_rects();
        QCOMPARE(narrow.size(), 3);
        QVERIFY(narrow[2].top() > narrow[0].top());
        label.set_pills(false);
        QVERIFY(label.pill_rects().isEmpty());
    }
};

QTEST_MAIN(TestPillLabel)
#include "test_pill_label.moc"
