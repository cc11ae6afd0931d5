/*
 * Tests nimbrel::snippet in data-driven form: each row pairs stored content with the preview text
 * it should produce. The rows expect each line to be trimmed of Unicode white space, blank lines
 * to be skipped and at most two lines to be kept. A line longer than 50 characters is cut to 50
 * plus an ellipsis, and an ellipsis also marks lines that were dropped.
 */
#include <QtTest>

#include "panel/snippet.h"

namespace {

QString repeat(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The ellipsis character that expected values append after a cut or dropped line.
const QString ELL = QStringLiteral("\u2026");
// A character outside the Basic Multilingual Plane: two UTF-16 units, one character.
const QString FACE = QString::fromUcs4(U"\U0001F600", 1);

}  // namespace

class TestSnippet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snippet_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");

        // The non-blank lines are alpha, beta and gamma; only two are kept, so gamma is replaced
        // by the ellipsis.
        QTest::addRow("five lines with blanks")
            << QStringLiteral("  alpha  \n\n    \n\tbeta \ngamma") << QStringLiteral("alpha\nbeta \u2026");
        // U+FEFF is not trimmed as white space, at the start or after a break.
        QTest::addRow("a mark first") << QString(QChar(0xFEFF)) + QStringLiteral("x") << QString(QChar(0xFEFF)) + QStringLiteral("x");
        QTest::addRow("a mark after a line break")
            << QStringLiteral("a\n") + QChar(0xFEFF) + QStringLiteral("b") << QStringLiteral("a\n") + QChar(0xFEFF) + QStringLiteral("b");
        QTest::addRow("exactly two lines") << QStringLiteral("one\ntwo") << QStringLiteral("one\ntwo");
        QTest::addRow("one line") << QStringLiteral("  only  ") << QStringLiteral("only");
        QTest::addRow("first line of 50") << repeat(QStringLiteral("a"), 50) << repeat(QStringLiteral("a"), 50);
        QTest::addRow("first line of 51")
            << repeat(QStringLiteral("a"), 51) << repeat(QStringLiteral("a"), 50) + ELL;
        // Fifty faces are 100 UTF-16 units yet are kept whole, so the limit counts characters.
        QTest::addRow("50 characters outside the BMP") << repeat(FACE, 50) << repeat(FACE, 50);
        QTest::addRow("51 characters outside the BMP")
            << repeat(FACE, 51) << repeat(FACE, 50) + ELL;
        QTest::addRow("Chinese line of 51")
            << repeat(QStringLiteral("中"), 51) << repeat(QStringLiteral("中"), 50) + ELL;
        // Only the over-long second line is cut; the dropped tail adds no second ellipsis.
        QTest::addRow("second line of 60 with more lines")
            << QStringLiteral("head\n") + repeat(QStringLiteral("b"), 60) + QStringLiteral("\ntail")
            << QStringLiteral("head\n") + repeat(QStringLiteral("b"), 50) + ELL;
        QTest::addRow("second line of 51, last line")
            << QStringLiteral("head\n") + repeat(QStringLiteral("b"), 51)
            << QStringLiteral("head\n") + repeat(QStringLiteral("b"), 50) + ELL;
        // CR LF counts as one break, and the trailing empty line adds nothing.
        QTest::addRow("CR LF") << QStringLiteral("first\r\nsecond\r\n") << QStringLiteral("first\nsecond");
        QTest::addRow("lone CR is not a break")
            << QStringLiteral("a\rb") << QStringLiteral("a\rb");
        // Ideographic, no-break and em spaces and the line separator are all trimmed away.
        QTest::addRow("Unicode white space")
            << QStringLiteral("\u3000\u00A0word\u2003\n\u2028\n") << QStringLiteral("word");
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("white space only") << QStringLiteral(" \n\t\r\n  ") << QString();
    }

    void snippet()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(nimbrel::snippet(content), expected);
    }
};

// QCoreApplication suffices because snippet needs no widgets.
QTEST_GUILESS_MAIN(TestSnippet)
#include "test_snippet.moc"
