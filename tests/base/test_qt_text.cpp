/*
 * Checks that nimbrel's conversions between QString and UTF-8 std::string match Qt's exactly, even
 * for U+FEFF marks at the start, alone, in the middle or at the end, which a byte-order-mark aware
 * decoder could drop. It also checks strip_white_space against QString::trimmed on texts without
 * U+FEFF. white_space_before must give the byte offset where the stripped text ends.
 */
#include <QtTest>

#include "base/qt_text.h"

class TestQtText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip_is_exact_data()
    {
        QTest::addColumn<QString>("text");
        // The U+FEFF rows cover every place a mark can stand, since a decoder that treats a
        // leading mark as a byte-order mark would lose it.
        const QChar mark(0xFEFF);
        QTest::addRow("empty") << QString();
        QTest::addRow("plain") << QStringLiteral("写一封邮件 hello");
        QTest::addRow("mark first") << QString(mark) + QStringLiteral("开头");
        QTest::addRow("two marks first") << QString(2, mark) + QStringLiteral("x");
        QTest::addRow("mark alone") << QString(mark);
        QTest::addRow("mark after a line break") << QStringLiteral("第一行\n") + mark + QStringLiteral("第二行");
        QTest::addRow("mark last") << QStringLiteral("end") + mark;
        QTest::addRow("beyond the BMP") << QStringLiteral("🙂") + mark;
    }

    void round_trip_is_exact()
    {
        QFETCH(QString, text);
        const std::string stored = nimbrel::to_utf8(text);
        // to_utf8 must give the same bytes as QString::toUtf8.
        QCOMPARE(stored, std::string(text.toUtf8().constData(), static_cast<std::size_t>(text.toUtf8().size())));
        QCOMPARE(nimbrel::to_qstring(stored), text);
        // toUcs4 gives whole code points, so the emoji row passes one point above U+FFFF that
        // from_code_points must turn back into a surrogate pair.
        const QVector<uint> points = text.toUcs4();
        QCOMPARE(nimbrel::from_code_points(points.constData(), points.size()), text);
    }

    void invalid_bytes_read_as_qt_reads_them()
    {
        // The literal is split so that "b" is not read as part of the "\xff" escape; the invalid
        // byte must decode as QString::fromUtf8 decodes it.
        const std::string bytes = "a\xff" "b";
        QCOMPARE(nimbrel::to_qstring(bytes), QString::fromUtf8(bytes.data(), int(bytes.size())));
    }

    // White space is Qt's (QChar::isSpace) on the text's code points: what QString::trimmed
    // takes away, except that a U+FEFF is kept wherever it stands.
    void strip_white_space_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::addRow("empty") << "" << "";
        QTest::addRow("only white space") << " \t\r\n\v\f" << "";
        QTest::addRow("inside stays") << "  a b  " << "a b";
        QTest::addRow("no-break and ideographic spaces") << "\u00a0\u3000写作\u2003" << "写作";
        QTest::addRow("line and paragraph separators") << "\u2028x\u2029" << "x";
        // (QStringLiteral keeps a leading U+FEFF, which Qt's UTF-8 decoding would drop.)
        QTest::addRow("a mark at the start is no space") << QStringLiteral("\ufeff x ") << QStringLiteral("\ufeff x");
        QTest::addRow("a mark alone") << QStringLiteral("\ufeff") << QStringLiteral("\ufeff");
        QTest::addRow("beyond the BMP") << " 🙂 " << "🙂";
    }
    void strip_white_space()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        const std::string utf8 = nimbrel::to_utf8(text);
        QCOMPARE(nimbrel::to_qstring(nimbrel::strip_white_space(utf8)), stripped);
        // Rows holding U+FEFF are checked only against their own expected column.
        if (!text.contains(QChar(0xFEFF)))
            QCOMPARE(stripped, text.trimmed());
        // The trailing white space begins where the stripped text ends.
        const std::string_view kept = nimbrel::strip_white_space(utf8);
        const std::size_t kept_end = kept.empty() ? 0 : std::size_t(kept.data() - utf8.data()) + kept.size();
        QCOMPARE(nimbrel::white_space_before(utf8, utf8.size()), kept_end);
    }
};

QTEST_GUILESS_MAIN(TestQtText)
#include "test_qt_text.moc"
