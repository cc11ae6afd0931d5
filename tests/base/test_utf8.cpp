/*
 * Checks the UTF-8 helpers: is_valid_utf8's strictness, stepping through text with
 * utf8_sequence_length and decode_utf8, utf8_decode and utf8_append as a round trip, and what
 * happens to sequences that are cut short or invalid. Each invalid byte decodes to its own U+FFFD
 * with length 1, so a caller always advances at least one byte and never reads past the end.
 * utf8_append writes U+FFFD for code points that UTF-8 cannot carry.
 */
#include <QtTest>

#include <string>

#include "base/utf8.h"

class TestUtf8 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addRow("empty") << QByteArray() << true;
        // Longer than an 8-byte word, so any check that reads ASCII a word at a time is exercised,
        // as the last row exercises it before an invalid byte.
        QTest::addRow("ASCII run longer than a word") << QByteArray("plain ASCII text, long enough") << true;
        QTest::addRow("Chinese") << QByteArray("中文提示词") << true;
        QTest::addRow("two-byte") << QByteArray("\xC3\xA9") << true;
        QTest::addRow("beyond the BMP") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::addRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::addRow("U+E000 after the surrogates") << QByteArray("\xEE\x80\x80") << true;
        QTest::addRow("lone continuation") << QByteArray("a\x80") << false;
        // Each overlong row encodes a code point in more bytes than it needs, which must be
        // rejected.
        QTest::addRow("overlong two-byte") << QByteArray("\xC0\xAF") << false;
        QTest::addRow("overlong three-byte") << QByteArray("\xE0\x80\xAF") << false;
        QTest::addRow("overlong four-byte") << QByteArray("\xF0\x80\x80\xAF") << false;
        // ED A0 80 would be U+D800, a surrogate, which UTF-8 may not carry.
        QTest::addRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        // F4 90 80 80 would be U+110000, one past the highest code point.
        QTest::addRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::addRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << false;
        QTest::addRow("cut short at the end") << QByteArray("abc\xE4\xB8") << false;
        // A continuation byte is expected but an ASCII letter comes instead.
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
        // One character of each length: "a", é, 中 and 😀 take 1, 2, 3 and 4 bytes, 10 in all.
        const std::string_view text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
        // utf8_sequence_length takes byte pointers with an end bound, while decode_utf8 takes the
        // text, a byte offset and an out length.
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
        // The four lengths add up to the whole text, 1 + 2 + 3 + 4 = 10 bytes.
        QCOMPARE(at, text.size());
    }

    // A sequence cut off by the end of the text (a prompt may hold one) is never read past.
    void cut_sequence_at_the_end()
    {
        // Forty leading bytes put the text beyond the small-string buffer, so a read past its end
        // would leave the heap block.
        for (const std::string tail : {"\xC3", "\xE4\xB8", "\xF0\x9F\x98"}) {
            const std::string text = std::string(40, 'x') + tail;  // on the heap
            std::size_t length = 0;
            // Each cut sequence gives U+FFFD with length 1, so the caller moves on by one byte.
            QCOMPARE(nimbrel::decode_utf8(text, 40, length), U'\uFFFD');
            QCOMPARE(length, std::size_t(1));
        }
    }

    // Code points and back: invalid bytes become U+FFFD one by one, as do code points that
    // UTF-8 cannot carry.
    void decode_and_append_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<uint>>("points");
        QTest::addColumn<QByteArray>("again");
        QTest::addRow("empty") << QByteArray() << QVector<uint>{} << QByteArray();
        QTest::addRow("every length") << QByteArray("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80")
                                      << QVector<uint>{'a', 0xE9, 0x4E2D, 0x1F600}
                                      << QByteArray("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
        QTest::addRow("stray bytes") << QByteArray("\x80x\xFF") << QVector<uint>{0xFFFD, 'x', 0xFFFD}
                                     << QByteArray("\xEF\xBF\xBDx\xEF\xBF\xBD");
        // The two bytes of the cut 3-byte sequence give one U+FFFD each, and each is written back
        // as EF BF BD.
        QTest::addRow("cut short") << QByteArray("<\xE4\xB8") << QVector<uint>{'<', 0xFFFD, 0xFFFD}
                                   << QByteArray("<\xEF\xBF\xBD\xEF\xBF\xBD");
        // A surrogate's three bytes are rejected one by one, giving three replacements.
        QTest::addRow("surrogate") << QByteArray("\xED\xA0\x80")
                                   << QVector<uint>{0xFFFD, 0xFFFD, 0xFFFD}
                                   << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    void decode_and_append()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<uint>, points);
        QFETCH(QByteArray, again);
        const std::u32string decoded =
            nimbrel::utf8_decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        QCOMPARE(QVector<uint>(decoded.begin(), decoded.end()), points);
        std::string encoded;
        for (const char32_t c : decoded)
            nimbrel::utf8_append(encoded, c);
        QCOMPARE(QByteArray::fromStdString(encoded), again);
    }

    void append_replaces_what_utf8_cannot_carry()
    {
        std::string out;
        // U+D800 is a surrogate and U+110000 is past the highest code point, so each becomes EF BF
        // BD, while U+10FFFF is written as its own four bytes.
        nimbrel::utf8_append(out, 0xD800);
        nimbrel::utf8_append(out, 0x110000);
        nimbrel::utf8_append(out, 0x10FFFF);
        QCOMPARE(QByteArray::fromStdString(out), QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF"));
    }
};

QTEST_GUILESS_MAIN(TestUtf8)
#include "test_utf8.moc"
