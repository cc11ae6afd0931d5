/*
 * Checks the JSON writer and reader. Written text must match fixed bytes for floats, strings,
 * layout and big integers, and parsed input must either come back byte for byte or be refused with
 * nimbrel::Error. Each data-driven slot pairs a *_data table with a test function that QFETCHes
 * one row at a time. The string tests hold every escaping path from json_string_paths, and the
 * chosen append_json_string, to the output of append_json_string_portable, so a vector path passes
 * only by writing exactly the portable path's bytes.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "base/exception_description.h"
#include "json/json.h"
#include "json/json_cursor.h"
#include "json/json_string_paths.h"

using nimbrel::OrderedJson;

namespace {

// Reads a file from the test data folder and ends the whole run with qFatal if it cannot be
// opened. Each \n is replaced by JSON_LINE_BREAK, so the expected bytes use the writer's line
// break whatever that constant holds.
QByteArray read_test_file(const char* name)
{
    QFile file(QStringLiteral(NIMBREL_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test file %s", name);
    return file.readAll().replace("\n", QByteArray(nimbrel::JSON_LINE_BREAK.data(),
                                                   int(nimbrel::JSON_LINE_BREAK.size())));
}

// Copies by length rather than up to a terminator, so the NUL rows in the string tables keep their
// zero bytes when the output is compared.
QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), int(text.size()));
}

}  // namespace

class TestJsonWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The golden file was written by Python's json.dumps(indent=2, ensure_ascii=False), the
    // form every older data.json has: reading and writing it must give the same bytes.
    void golden_file_round_trips()
    {
        const QByteArray golden = read_test_file("golden.json");
        // The parsed value is written straight back, so the comparison covers number form,
        // escaping, indentation and key order all at once.
        const OrderedJson value = nimbrel::parse_json({golden.constData(), size_t(golden.size())});
        QCOMPARE(bytes(nimbrel::json_text(value)), golden);
    }

    // The rows fix the number format. A whole value keeps a trailing .0. The shortest digits that
    // read back to the same double are written. Values from 0.0001 up to below 1e16 are written
    // fixed, and other values use an exponent with a sign and at least two digits. NaN and
    // infinity become null.
    void floats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("whole") << 1.0 << "1.0";
        QTest::addRow("fraction") << 0.8 << "0.8";
        // 0.1 + 0.2 is not exactly 0.3 as a double, so seventeen significant digits are needed to
        // read the same value back.
        QTest::addRow("shortest") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::addRow("smallest fixed") << 0.0001 << "0.0001";
        QTest::addRow("below 0.0001") << 1e-05 << "1e-05";
        QTest::addRow("exponent keeps digits") << -1.5e-07 << "-1.5e-07";
        QTest::addRow("largest fixed") << 1e15 << "1000000000000000.0";
        // Doubles are spaced 2 apart just below 1e16, so this is the largest value written in
        // fixed form; the next row is the first in exponent form.
        QTest::addRow("fixed below 1e16") << 9999999999999998.0 << "9999999999999998.0";
        QTest::addRow("from 1e16") << 1e16 << "1e+16";
        QTest::addRow("three-digit exponent") << 1e100 << "1e+100";
        QTest::addRow("subnormal") << 5e-324 << "5e-324";
        QTest::addRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::addRow("time stamp") << 1765791000.123456 << "1765791000.123456";
        QTest::addRow("zero") << 0.0 << "0.0";
        // The sign of zero is kept, so -0.0 does not collapse into the zero row's text.
        QTest::addRow("negative zero") << -0.0 << "-0.0";
        QTest::addRow("NaN") << std::nan("") << "null";
        QTest::addRow("infinity") << -std::numeric_limits<double>::infinity() << "null";
    }
    void floats()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // Comparing as QString works because every expected text in floats_data is ASCII.
        QCOMPARE(QString::fromStdString(nimbrel::json_text(OrderedJson(value))), text);
    }

    void strings_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("two-character escapes")
            << QByteArray("\"\\\b\f\n\r\t") << QByteArray("\"\\\"\\\\\\b\\f\\n\\r\\t\"");
        QTest::addRow("other controls") << QByteArray("a\x01\x1f", 3) << QByteArray("\"a\\u0001\\u001f\"");
        // The length argument is needed: without it the constructor stops at the NUL and the row
        // would be empty.
        QTest::addRow("NUL") << QByteArray("\0", 1) << QByteArray("\"\\u0000\"");
        QTest::addRow("solidus and DEL unescaped") << QByteArray("/\x7f") << QByteArray("\"/\x7f\"");
        QTest::addRow("non-ASCII as itself") << QByteArray("中文 é 😀") << QByteArray("\"中文 é 😀\"");
        QTest::addRow("invalid UTF-8 replaced")
            << QByteArray("a\xff" "b\xe4\xb8") << QByteArray("\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\"");
        QTest::addRow("encoded surrogate replaced")
            << QByteArray("\xed\xa0\x80") << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
    }
    void strings()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, text);
        // toStdString copies by size, so embedded NULs reach the writer.
        QCOMPARE(bytes(nimbrel::json_text(OrderedJson(raw.toStdString()))), text);
    }
    // Long strings are scanned eight bytes at a time: a byte that needs care must be found
    // wherever it falls in or between those words, in ASCII and in Chinese surroundings.
    void strings_with_a_special_byte_anywhere_data()
    {
        QTest::addColumn<QByteArray>("special");
        QTest::addColumn<QByteArray>("written");
        QTest::addRow("quote") << QByteArray("\"") << QByteArray("\\\"");
        QTest::addRow("backslash") << QByteArray("\\") << QByteArray("\\\\");
        QTest::addRow("line break") << QByteArray("\n") << QByteArray("\\n");
        QTest::addRow("unit separator") << QByteArray("\x1f") << QByteArray("\\u001f");
        QTest::addRow("NUL") << QByteArray("\0", 1) << QByteArray("\\u0000");
        QTest::addRow("four-byte character") << QByteArray("😀") << QByteArray("😀");
        QTest::addRow("invalid byte") << QByteArray("\xff") << QByteArray("\xEF\xBF\xBD");
        QTest::addRow("cut-off character")
            << QByteArray("\xe4\xb8") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    void strings_with_a_special_byte_anywhere()
    {
        QFETCH(QByteArray, special);
        QFETCH(QByteArray, written);
        // Both fillers are 24 bytes long, three eight-byte words. Stepping by one character's byte
        // length keeps the Chinese insertion points on character boundaries, so no faulty UTF-8 is
        // added that the expected text does not allow for.
        const std::pair<QByteArray, int> fillers[] = {{"abcdefghijklmnopqrstuvwx", 1},
                                                      {"中文内容说明示例", 3}};  // text, bytes a character
        for (const auto& [filler, step] : fillers) {
            // at runs up to filler.size() inclusive, so the special bytes are also tried after the
            // last filler byte, at the very end of the string.
            for (int at = 0; at <= filler.size(); at += step) {
                const QByteArray raw = filler.left(at) + special + filler.mid(at);
                const QByteArray text = '"' + filler.left(at) + written + filler.mid(at) + '"';
                QCOMPARE(bytes(nimbrel::json_text(OrderedJson(raw.toStdString()))), text);
            }
        }
    }

    // The vector paths take sixteen or sixty-four bytes a step (and a short or last piece of its
    // own), the plain one eight: each byte that needs care, and each kind of faulty UTF-8, is put
    // at every place of strings of every length up to 140, over ASCII and over Chinese text, and
    // every path must write the same bytes as the plain one. The ASCII filler also checks the
    // written text itself.
    void all_string_paths_agree_at_every_position_data()
    {
        QTest::addColumn<QByteArray>("special");
        QTest::addColumn<QByteArray>("written");
        // These rows leave written empty, so the function below checks only that the paths agree,
        // not the text itself.
        for (int c = 0; c < 0x20; ++c)
            QTest::addRow("control %02x", c) << QByteArray(1, char(c)) << QByteArray();
        QTest::addRow("quote") << QByteArray("\"") << QByteArray("\\\"");
        QTest::addRow("backslash") << QByteArray("\\") << QByteArray("\\\\");
        QTest::addRow("two line breaks") << QByteArray("\n\n") << QByteArray("\\n\\n");
        QTest::addRow("line break, NUL, tab") << QByteArray("\n\0\t", 3) << QByteArray("\\n\\u0000\\t");
        QTest::addRow("DEL") << QByteArray("\x7f") << QByteArray("\x7f");
        QTest::addRow("byte 0x80") << QByteArray("\x80") << QByteArray("\xEF\xBF\xBD");
        QTest::addRow("byte 0xff") << QByteArray("\xff") << QByteArray("\xEF\xBF\xBD");
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::addRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray();
        QTest::addRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray();
        QTest::addRow("cut-off character") << QByteArray("\xe4\xb8") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::addRow("lone continuation") << QByteArray("\xb8") << QByteArray("\xEF\xBF\xBD");
        QTest::addRow("two-byte character") << QByteArray("é") << QByteArray("é");
        QTest::addRow("three-byte character") << QByteArray("中") << QByteArray("中");
        QTest::addRow("four-byte character") << QByteArray("😀") << QByteArray("😀");
    }
    void all_string_paths_agree_at_every_position()
    {
        QFETCH(QByteArray, special);
        QFETCH(QByteArray, written);
        // Appending the chosen pair means the function the writer actually uses is held to the
        // same bytes as each listed path.
        auto paths = nimbrel::json_string_paths();
        paths.push_back({"chosen", nimbrel::append_json_string, nimbrel::write_json_string});
        constexpr int LONGEST = 140;
        // The second filler is 8 three-byte characters repeated 6 times, which is 144 bytes and
        // enough for every length up to 140. left and mid cut by byte, so its pieces can split a
        // character, and all paths must then agree on how that faulty text is written.
        const QByteArray fillers[] = {QByteArray(LONGEST, 'a'), QByteArray("中文内容说明示例").repeated(6)};
        for (const QByteArray& filler : fillers) {
            // Lengths 0 to 140 with every insertion point give 141*142/2 = 10011 strings per
            // filler for each row.
            for (int length = 0; length <= LONGEST; ++length) {
                for (int at = 0; at <= length; ++at) {
                    const QByteArray raw = filler.left(at) + special + filler.mid(at, length - at);
                    const std::string_view text(raw.constData(), std::size_t(raw.size()));
                    std::string portable;
                    nimbrel::append_json_string_portable(portable, text);
                    // The text itself is checked only over the ASCII filler, where no cut can
                    // split a character, and only for rows that give a written form.
                    if (!written.isEmpty() && filler.startsWith('a'))
                        QCOMPARE(bytes(portable),
                                 '"' + filler.left(at) + written + filler.mid(at, length - at) + '"');
                    for (const auto& path : paths) {
                        std::string out = "[";  // written after text already there
                        path.append(out, text);
                        // Comparing from offset 1 skips the '[' put there first, so a path that
                        // overwrote or moved the existing text fails here.
                        if (out.compare(1, std::string::npos, portable) != 0)
                            QFAIL(qPrintable(QStringLiteral("%1 path differs, length %2, at %3")
                                                 .arg(QLatin1String(path.name)).arg(length).arg(at)));
                    }
                }
            }
        }
    }

    // Escapes make the text longer than the room first made for it: text of nothing but
    // escapes, long enough to need more room many times over, on every path.
    void long_runs_of_escapes_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QByteArray>("written");
        QTest::addRow("line breaks") << QByteArray("\n") << QByteArray("\\n");
        QTest::addRow("six-byte escapes") << QByteArray("\x01") << QByteArray("\\u0001");
        QTest::addRow("quotes among text") << QByteArray("\"ab") << QByteArray("\\\"ab");
        QTest::addRow("mixed") << QByteArray("x\x1f\\\n中") << QByteArray("x\\u001f\\\\\\n中");
    }
    void long_runs_of_escapes()
    {
        QFETCH(QByteArray, unit);
        QFETCH(QByteArray, written);
        // With the six-byte escape row, 5001 units write 6 * 5001 + 2 = 30008 bytes, six times the
        // input plus the quotes, so room must grow many times over.
        for (const int count : {1000, 5001}) {
            const QByteArray raw = unit.repeated(count);
            const QByteArray expected = '"' + written.repeated(count) + '"';
            for (const auto& path : nimbrel::json_string_paths()) {
                std::string out;
                path.append(out, {raw.constData(), std::size_t(raw.size())});
                QVERIFY2(bytes(out) == expected, path.name);
            }
        }
    }

    // Each level is indented two spaces, and each element and member sits on its own line, with ":
    // " after a key. Empty objects and arrays stay as {} and [], and no line break follows the
    // closing brace.
    void layout()
    {
        OrderedJson value = OrderedJson::object();
        value["list"] = OrderedJson::array({1, OrderedJson::object(), OrderedJson::array()});
        value["map"] = OrderedJson::object({{"k", "v"}});
        value["n"] = -7;
        const QByteArray expected = "{\n  \"list\": [\n    1,\n    {},\n    []\n  ],\n"
                                    "  \"map\": {\n    \"k\": \"v\"\n  },\n  \"n\": -7\n}";
        QCOMPARE(bytes(nimbrel::json_text(value)),
                 QByteArray(expected).replace("\n", nimbrel::JSON_LINE_BREAK.data()));
    }

    // 18446744073709551616 is one above the unsigned 64-bit maximum, and -9223372036854775809 is
    // one below the signed 64-bit minimum. Both must be held as raw numbers and written back digit
    // for digit, not rounded through a double.
    void big_integers_keep_their_digits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("beyond unsigned 64 bits") << QByteArray("18446744073709551616");
        QTest::addRow("below signed 64 bits") << QByteArray("-9223372036854775809");
        QTest::addRow("thirty digits") << QByteArray("123456789012345678901234567890");
    }
    void big_integers_keep_their_digits()
    {
        QFETCH(QByteArray, text);
        const OrderedJson value = nimbrel::parse_json(text.toStdString());
        QVERIFY(nimbrel::is_raw_number(value));
        QCOMPARE(bytes(nimbrel::json_text(value)), text);
    }

    // Each row must throw nimbrel::Error: a leading byte-order mark, invalid UTF-8, text after the
    // value, a comment, an escaped lone surrogate, a number beyond double range, and nesting
    // deeper than the limit.
    void reader_refuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
        QTest::addRow("invalid UTF-8") << QByteArray("{\"a\": \"\xff\"}");
        QTest::addRow("trailing text") << QByteArray("{} x");
        QTest::addRow("comment") << QByteArray("{} // note");
        QTest::addRow("lone surrogate escape") << QByteArray("[\"\\ud800\"]");
        QTest::addRow("number overflow") << QByteArray("[1e400]");
        // The brackets are balanced and well formed, so only the depth limit, passed by one, can
        // refuse this text.
        QTest::addRow("too deep") << QByteArray(nimbrel::JSON_MAX_DEPTH + 1, '[')
                                         + QByteArray(nimbrel::JSON_MAX_DEPTH + 1, ']');
    }
    void reader_refuses()
    {
        QFETCH(QByteArray, text);
        QVERIFY_EXCEPTION_THROWN(nimbrel::parse_json(text.toStdString()), nimbrel::Error);
    }

    void reader_keeps_first_place_and_last_value_of_a_repeated_key()
    {
        // The last value 3 wins, but "a" keeps the place where it first appeared, so it is still
        // written before "b".
        const OrderedJson value = nimbrel::parse_json("{\"a\": 1, \"b\": 2, \"a\": 3}");
        QCOMPARE(bytes(nimbrel::json_text(value)),
                 QByteArray("{\n  \"a\": 3,\n  \"b\": 2\n}").replace("\n", nimbrel::JSON_LINE_BREAK.data()));
    }
};

// Runs the slots without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJsonWriter)
#include "test_json_writer.moc"
