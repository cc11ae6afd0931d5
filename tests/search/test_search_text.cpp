/*
 * Checks substring search and lower-casing from the search module against Qt. Each needle is
 * prepared once with prepare_needle. It is then searched plainly, searched case-folded, and
 * searched case-folded over the upper-cased text, and all three answers must match the expected
 * one. lower_utf8 must agree with QString::toLower, and lower_case_is_ascii must say whether
 * lowering changes only A-Z.
 */
#include <QtTest>

#include "search/search_text.h"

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
        // The needle's first characters occur in the text but the whole needle never does, so
        // stopping at a partial match must give false.
        QTest::addRow("anchor byte elsewhere only") << "jazz jaxx" << "jaz z" << false;
        // The first word fails on its third character, and the search has to go on past it to find
        // the match in the second word.
        QTest::addRow("after a near miss") << "jaxz jazz" << "jazz" << true;
        QTest::addRow("Chinese") << "请帮我写一段代码" << "一段" << true;
        QTest::addRow("shared bytes are not a match") << "代码" << "他" << false;
        // An empty needle counts as found in any text, while no needle is found in empty text.
        QTest::addRow("empty needle") << "abc" << "" << true;
        QTest::addRow("empty text") << "" << "a" << false;
    }
    void contains()
    {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        const std::string text = haystack.toStdString();
        const std::string wanted = needle.toStdString();
        const nimbrel::Needle prepared = nimbrel::prepare_needle(wanted);
        QCOMPARE(nimbrel::contains_text(text, prepared), found);
        // Read in place with A-Z folded, in either case.
        QCOMPARE(nimbrel::contains_folded(text, prepared), found);
        // Upper-casing the haystack must not change the folded answer, so contains_folded folds
        // the text it reads, not only the needle.
        QCOMPARE(nimbrel::contains_folded(haystack.toUpper().toStdString(), prepared), found);
    }

    // The fast paths must lower-case exactly as Qt does.
    void lower_case_matches_qt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ascii_only");  // only A-Z change
        QTest::addRow("ASCII") << "Hello WORLD 123" << true;
        QTest::addRow("Chinese and Latin") << "一段中文 MIXED，「引号」…" << true;
        QTest::addRow("full-width Latin") << "ＡＢｃ" << false;
        QTest::addRow("Greek and Cyrillic") << "ΣΑΣ Привет" << false;
        QTest::addRow("beyond the BMP") << "𐐀 😀" << false;
        QTest::addRow("dotted capital I") << "İstanbul" << false;
        QTest::addRow("accented capital") << "CAFÉ" << false;
        // Every letter here except the capital S stays the same when lowered, so the ASCII path
        // applies although the text is not ASCII.
        QTest::addRow("letters without case change") << "Straße café · 😀 naïve" << true;
    }
    void lower_case_matches_qt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ascii_only);
        QCOMPARE(QString::fromStdString(nimbrel::lower_utf8(text.toStdString())), text.toLower());
        QCOMPARE(nimbrel::lower_case_is_ascii(text.toStdString()), ascii_only);
    }

    // Invalid UTF-8 is lower-cased to replacement characters, so it is never read in place.
    void invalid_text_is_not_ascii_case()
    {
        QVERIFY(!nimbrel::lower_case_is_ascii("abc\xFF"));
        QVERIFY(!nimbrel::lower_case_is_ascii("ab\xE4\xB8"));
        // The cut-off sequence above fails while this completed one passes, so the check reads
        // whole characters rather than rejecting every non-ASCII byte.
        QVERIFY(nimbrel::lower_case_is_ascii("ab\xE4\xB8\x80"));
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "test_search_text.moc"
