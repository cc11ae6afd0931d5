/*
 * Checks that every JSON reading path in this build gives the same results. The portable reader is
 * always tested; with simdjson, a copying parse and an in-place parse over padded text are tested
 * too. Each accepted text is written back with json_text and compared byte for byte, which fixes
 * member order, repeated keys, number forms and escapes. Each refused text must throw
 * nimbrel::Error with a message longer than 16 bytes, and all paths must word the same fault
 * identically.
 */
#include <QtTest>

#include <vector>

#include "base/exception_description.h"
#include "json/json.h"
#include "json/json_reader_paths.h"

using nimbrel::OrderedJson;

namespace {

struct ReaderPath {
    const char* name;
    OrderedJson (*parse)(std::string_view);
};

#ifdef NIMBREL_HAVE_SIMDJSON
OrderedJson parse_fast_copy(std::string_view text)
{
    return nimbrel::json_reader::parse_fast(text, false);
}

// As a file is read: the text in place, followed by padding the parser may look at.
OrderedJson parse_fast_in_place(std::string_view text)
{
    // The view passed on covers only text.size() bytes, so the padding is readable past the end of
    // the input but is not part of it.
    std::string padded(text);
    padded.append(nimbrel::JSON_READ_PADDING, 'x');
    return nimbrel::parse_json_padded(std::string_view(padded.data(), text.size()));
}
#endif

// Every way this build can read JSON: each must take the same text to the same value.
const std::vector<ReaderPath>& reader_paths()
{
    // A function-local static, built once on first use.
    static const std::vector<ReaderPath> paths = {
        {"portable", nimbrel::json_reader::parse_portable},
#ifdef NIMBREL_HAVE_SIMDJSON
        {"simdjson", parse_fast_copy},
        {"simdjson in place", parse_fast_in_place},
#endif
    };
    return paths;
}

QByteArray written(const OrderedJson& value)
{
    const std::string text = nimbrel::json_text(value);
    // CRLF is folded to LF, so the expected texts can use plain newlines everywhere.
    return QByteArray(text.data(), int(text.size())).replace("\r\n", "\n");
}

std::string_view view(const QByteArray& bytes)
{
    // The size is given explicitly, so embedded NUL bytes stay inside the view.
    return {bytes.constData(), std::size_t(bytes.size())};
}

}  // namespace

class TestJsonReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Text read and written again: the value, its member order and each number's form.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // A repeated key keeps its first position and takes its last value: 'z' stays first,
        // holding 3.
        QTest::addRow("member order and repeated key")
            << QByteArray("{\"z\": 1, \"a\": 2, \"z\": 3, \"m\": [true, false, null]}")
            << QByteArray("{\n  \"z\": 3,\n  \"a\": 2,\n  \"m\": [\n    true,\n    false,\n    null\n  ]\n}");
        // Integers keep their exact digits across the signed and unsigned 64-bit ranges; -0 is
        // written as 0.
        QTest::addRow("integers") << QByteArray("[0, -0, 7, -7, 9223372036854775807, 9223372036854775808, "
                                                "18446744073709551615, -9223372036854775808]")
                                  << QByteArray("[\n  0,\n  0,\n  7,\n  -7,\n  9223372036854775807,\n"
                                                "  9223372036854775808,\n  18446744073709551615,\n"
                                                "  -9223372036854775808\n]");
        QTest::addRow("integers past 64 bits keep their digits")
            << QByteArray("[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]")
            << QByteArray("[\n  18446744073709551616,\n  -9223372036854775809,\n"
                          "  123456789012345678901234567890\n]");
        // Floats are written with a fraction or an exponent, -0.0 keeps its sign, and 1e-400
        // underflows to 0.0, whereas 1e400 is refused.
        QTest::addRow("floats") << QByteArray("[1.0, 1e2, 1E-5, -0.0, 0.1, 2.5e+3, 1e-400]")
                                << QByteArray("[\n  1.0,\n  100.0,\n  1e-05,\n  -0.0,\n  0.1,\n  2500.0,\n  0.0\n]");
        QTest::addRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u00e9\\u4e2d\\ud83d\\ude00\"]")
                                 << QByteArray("[\n  \"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001é中😀\"\n]");
        QTest::addRow("scalar at the top") << QByteArray(" \"x\" ") << QByteArray("\"x\"");
        QTest::addRow("number at the top") << QByteArray("42") << QByteArray("42");
        QTest::addRow("big number at the top") << QByteArray("99999999999999999999") << QByteArray("99999999999999999999");
        QTest::addRow("empty containers and whitespace") << QByteArray("\t{ \"a\" :[ ] ,\r\n\"b\":{}}\n")
                                                         << QByteArray("{\n  \"a\": [],\n  \"b\": {}\n}");
        // Nesting exactly JSON_MAX_DEPTH deep must still parse.
        QTest::addRow("nesting at the limit")
            << QByteArray(nimbrel::JSON_MAX_DEPTH, '[') + QByteArray(nimbrel::JSON_MAX_DEPTH, ']')
            << QByteArray();
    }
    void reads()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        for (const ReaderPath& path : reader_paths()) {
            const OrderedJson value = path.parse(view(text));
            // An empty expected means only that parsing must not throw.
            if (!expected.isEmpty())
                QVERIFY2(written(value) == expected, path.name);
        }
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        const char* const texts[] = {
            "", " ", "[", "{", "]", "[1]]", "{}{}", "{} x", "[1,]", "{\"a\": 1,}", "[1 2]",
            "{\"a\" 1}", "{1: 2}", "{'a': 1}", "[tru]", "[truex]", "[nul]", "[NaN]", "[Infinity]",
            "[01]", "[-01]", "[1.]", "[.5]", "[-]", "[+1]", "[1e]", "[1e+]", "[0x10]", "[\"a]",
            "[\"\\x\"]", "[\"\\u12\"]", "[\"\t\"]", "[\"\x01\"]", "[\"\\ud800\"]", "[\"\\udc00\"]",
            "[\"\\ud800\\u0041\"]", "[1e400]", "[-1e400]", "{} // note", "/* c */ {}",
            "\xEF\xBB\xBF{}",
        };
        // Each text serves as its own row name.
        for (const char* text : texts)
            QTest::addRow("%s", text) << QByteArray(text);
        // The length is given explicitly, so the NUL stays in the data.
        QTest::addRow("NUL in a string") << QByteArray("[\"a\0b\"]", 7);
        QTest::addRow("NUL after the value") << QByteArray("{}\0", 3);
        // Strings must be valid UTF-8: the rows below must be refused whether the bad bytes sit in
        // a value or in a key.
        QTest::addRow("invalid UTF-8") << QByteArray("{\"a\": \"\xff\"}");
        QTest::addRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]");
        QTest::addRow("overlong form") << QByteArray("[\"\xc0\xaf\"]");
        QTest::addRow("cut-off character") << QByteArray("[\"\xe4\xb8\"]");
        QTest::addRow("invalid UTF-8 in a key") << QByteArray("{\"\xff\": 1}");
        // One level past JSON_MAX_DEPTH is refused, and so are 5000 levels.
        QTest::addRow("too deep") << QByteArray(nimbrel::JSON_MAX_DEPTH + 1, '[')
                                         + QByteArray(nimbrel::JSON_MAX_DEPTH + 1, ']');
        QTest::addRow("far too deep") << QByteArray(5000, '[') + QByteArray(5000, ']');
    }
    void refuses()
    {
        QFETCH(QByteArray, text);
        for (const ReaderPath& path : reader_paths()) {
            try {
                path.parse(view(text));
                // Reaching this line means the path accepted the text; QFAIL names the path.
                QFAIL(path.name);
            } catch (const nimbrel::Error& e) {
                // Any nimbrel::Error counts, as long as its message is longer than 16 bytes.
                QVERIFY2(QByteArray(e.what()).size() > 16, path.name);
            }
        }
    }

    // Both paths say the same about the same fault, so a log reads alike on every system.
    void messages_agree()
    {
        // A trailing comma, invalid UTF-8, and nesting 2000 deep: one fault each.
        const QByteArray texts[] = {"[1,]", "{\"a\": \"\xff\"}", QByteArray(2000, '[') + QByteArray(2000, ']')};
        for (const QByteArray& text : texts) {
            QStringList messages;
            for (const ReaderPath& path : reader_paths()) {
                try {
                    path.parse(view(text));
                } catch (const nimbrel::Error& e) {
                    messages << QString::fromUtf8(e.what());
                }
            }
            // Identical messages collapse into one. If no path threw, the list would be empty and
            // the comparison would fail.
            messages.removeDuplicates();
            QCOMPARE(messages.size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "test_json_reader.moc"
