#include <QtTest>

#include "base/utf8.h"

class TestUtf8 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addRow("empty") << QByteArray() << true;
        QTest::addRow("ASCII run longer than a word") << QByteArray("plain ASCII text, long enough") << true;
        QTest::addRow("Chinese") << QByteArray("中文提示词") << true;
        QTest::addRow("two-byte") << QByteArray("\xC3\xA9") << true;
        QTest::addRow("beyond the BMP") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::addRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::addRow("U+E000 after the surrogates") << QByteArray("\xEE\x80\x80") << true;
        QTest::addRow("lone continuation") << QByteArray("a\x80") << false;
        QTest::addRow("overlong two-byte") << QByteArray("\xC0\xAF") << false;
        QTest::addRow("overlong three-byte") << QByteArray("\xE0\x80\xAF") << false;
        QTest::addRow("overlong four-byte") << QByteArray("\xF0\x80\x80\xAF") << false;
        QTest::addRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::addRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::addRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << false;
        QTest::addRow("cut short at the end") << QByteArray("abc\xE4\xB8") << false;
        QTest::addRow("cut short before ASCII") << QByteArray("\xE4\xB8z") << false;
        QTest::addRow("invalid after an ASCII run") << QByteArray("0123456789abcdef\xFF") << false;
    }
    void validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(nimbrel::is_valid_utf8(std::string_view(bytes.constData(), std::size_t(bytes.size()))), valid);
    }

    void sequence_lengths_and_code_points()
    {
        const std::string_view text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        const std::size_t expected_lengths[] = {1, 2, 3, 4};
        const char32_t expected_codes[] = {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'};
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(nimbrel::utf8_sequence_length(p + at, end), expected_lengths[i]);
            std::size_t length = 0;
            QCOMPARE(nimbrel::decode_utf8(text, at, length), expected_codes[i]);
            QCOMPARE(length, expected_lengths[i]);
            at += length;
        }
        QCOMPARE(at, text.size());
    }
};

QTEST_GUILESS_MAIN(TestUtf8)
#include "test_utf8.moc"
