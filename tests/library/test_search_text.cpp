/*
 * Checks contains_text over UTF-8 byte strings with a needle made by prepare_needle: matches at
 * either end, a needle longer than the text, a miss after a partial match, multibyte characters,
 * and empty needle or text. Then checks that lower_utf8 lower-cases exactly as QString::toLower
 * does, across ASCII, CJK, full-width, Greek, Cyrillic and characters beyond the BMP.
 */
#include <QtTest>

#include "library/search_text.h"

class TestSearchText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contains_data()
    {
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("found");
        QTest::addRow("at the start") << "zebra crossing" << "zeb" << true;
        QTest::addRow("at the end") << "crossing zebra" << "bra" << true;
        QTest::addRow("whole") << "qx" << "qx" << true;
        QTest::addRow("longer than the text") << "qx" << "qxq" << false;
        // The first byte occurs at two places and "jaz" is a prefix of the text, yet the whole
        // needle with its space appears nowhere.
        QTest::addRow("anchor byte elsewhere only") << "jazz jaxx" << "jaz z" << false;
        // The scan must go on past "jaxz", which shares its first two bytes, and still find the
        // later match.
        QTest::addRow("after a near miss") << "jaxz jazz" << "jazz" << true;
        QTest::addRow("Chinese") << "请帮我写一段代码" << "一段" << true;
        // The two characters share leading UTF-8 bytes, so only a comparison of the whole sequence
        // tells them apart.
        QTest::addRow("shared bytes are not a match") << "代码" << "他" << false;
        // An empty needle counts as found in any text; the next row shows that an empty text holds
        // no non-empty needle.
        QTest::addRow("empty needle") << "abc" << "" << true;
        QTest::addRow("empty text") << "" << "a" << false;
    }
    void contains()
    {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        // toStdString gives UTF-8, the form both contains_text and lower_utf8 take.
        const std::string text = haystack.toStdString();
        const std::string wanted = needle.toStdString();
        QCOMPARE(nimbrel::contains_text(text, nimbrel::prepare_needle(wanted)), found);
    }

    // The fast paths must lower-case exactly as Qt does.
    void lower_case_matches_qt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("ASCII") << "Hello WORLD 123";
        QTest::addRow("Chinese and Latin") << "一段中文 MIXED，「引号」…";
        QTest::addRow("full-width Latin") << "ＡＢｃ";
        QTest::addRow("Greek and Cyrillic") << "ΣΑΣ Привет";
        QTest::addRow("beyond the BMP") << "𐐀 😀";
        // A capital whose lower case is special in Unicode, so a byte-by-byte lowering would not
        // match Qt here.
        QTest::addRow("dotted capital I") << "İstanbul";
    }
    void lower_case_matches_qt()
    {
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(nimbrel::lower_utf8(text.toStdString())), text.toLower());
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "test_search_text.moc"
