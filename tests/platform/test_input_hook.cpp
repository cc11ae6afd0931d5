/*
 * Tests the key model behind global shortcuts. canonical_key folds left and right modifiers and
 * letter case into one form, and key_text writes a key as text. parse_combination reads a
 * combination string into keys or throws CombinationError, and CombinationMatcher calls its
 * callback when a press completes the combination. key_of turns the short names used in test
 * scripts into canonical keys, so that presses and releases are compared in the same form the
 * parser produces.
 */
#include <QtTest>

#include <string>
#include <vector>

#include "platform/combination_matcher.h"
#include "platform/key.h"
#include "platform/key_combination.h"

using nimbrel::platform::CombinationMatcher;
using nimbrel::platform::Key;
using nimbrel::platform::KeyName;

namespace {

QString keys_text(const std::vector<Key>& keys)
{
    QStringList parts;
    for (const Key& key : keys)
        parts << QString::fromStdString(nimbrel::platform::key_text(key));
    // Joins the keys with single spaces, the form the data rows expect.
    return parts.join(' ');
}

// "+ctrl_l" / "-h": a press or a release of a named key or a character.
Key key_of(const QString& name)
{
    // Only these names are taken as named keys. Any other name is read as a character.
    static const std::pair<const char*, KeyName> names[] = {
        {"alt_l", KeyName::alt_l},     {"alt_r", KeyName::alt_r},   {"ctrl_l", KeyName::ctrl_l},
        {"ctrl_r", KeyName::ctrl_r},   {"shift_l", KeyName::shift_l}, {"shift_r", KeyName::shift_r},
        {"f5", KeyName::f5},           {"page_down", KeyName::page_down},
    };
    for (const auto& [text, key] : names) {
        if (name == QLatin1String(text))
            return nimbrel::platform::canonical_key(Key::named(key));
    }
    // Any other name becomes a character key from its first code point. canonical_key then folds
    // its case, as the "H" row shows.
    return nimbrel::platform::canonical_key(Key::character(name.toUcs4().front()));
}

}  // namespace

class TestInputHook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canonical_form_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("canonical");
        QTest::addRow("left alt") << "alt_l" << "<alt>";
        QTest::addRow("right alt") << "alt_r" << "<alt>";
        QTest::addRow("right ctrl") << "ctrl_r" << "<ctrl>";
        QTest::addRow("left shift") << "shift_l" << "<shift>";
        QTest::addRow("upper-case letter") << "H" << "h";
        // Case folding applies beyond Latin letters too.
        QTest::addRow("non-Latin letter") << "Ф" << "ф";
        QTest::addRow("digit") << "1" << "1";
        QTest::addRow("named key") << "f5" << "<f5>";
    }
    void canonical_form()
    {
        QFETCH(QString, key);
        QFETCH(QString, canonical);
        QCOMPARE(QString::fromStdString(nimbrel::platform::key_text(key_of(key))), canonical);
    }

    void parses_combination_strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        QTest::addRow("ctrl alt letter") << "<ctrl>+<alt>+h" << "<ctrl> <alt> h";
        QTest::addRow("all modifiers") << "<ctrl>+<alt>+<shift>+k" << "<ctrl> <alt> <shift> k";
        QTest::addRow("shift page down") << "<shift>+<page_down>" << "<shift> <page_down>";
        QTest::addRow("function key alone") << "<f5>" << "<f5>";
        QTest::addRow("letter alone") << "p" << "p";
        QTest::addRow("upper case letter") << "P" << "p";
        QTest::addRow("modifier alone") << "<ctrl>" << "<ctrl>";
        // A "+" right after a joiner is the plus key itself, not another joiner.
        QTest::addRow("plus as the key") << "<ctrl>++" << "<ctrl> +";
        QTest::addRow("plus alone") << "+" << "+";
        QTest::addRow("shifted digit") << "<shift>+!" << "<shift> !";
        QTest::addRow("non-Latin character") << "<alt>+ф" << "<alt> ф";
        // Qt's key names are accepted and mapped to the program's own tokens.
        QTest::addRow("caps lock by Qt name") << "<ctrl>+capslock" << "<ctrl> <caps_lock>";
        QTest::addRow("print by Qt name") << "print" << "<print>";
        // backtab, which Qt writes for shift+tab, becomes tab.
        QTest::addRow("shift tab as Qt writes it") << "<shift>+backtab" << "<shift> <tab>";
        // Keys keep the order in which they were written, and modifiers are not sorted.
        QTest::addRow("modifiers in another order") << "<shift>+<ctrl>+x" << "<shift> <ctrl> x";
    }
    void parses_combination_strings()
    {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QCOMPARE(keys_text(nimbrel::platform::parse_combination(text.toStdString())), keys);
    }

    // Every named token that key capture writes is read as its own key.
    void parses_every_named_token()
    {
        // Each token must come back as "<token>", and no two tokens may give the same key.
        const char* tokens[] = {"space", "enter", "tab", "esc", "backspace", "delete", "insert",
                                "home", "end", "page_up", "page_down", "up", "down", "left",
                                "right", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
                                "f10", "f11", "f12"};
        QStringList seen;
        for (const char* token : tokens) {
            const std::string text = std::string("<alt>+<") + token + ">";
            const auto keys = nimbrel::platform::parse_combination(text);
            // Each string parses to two keys, alt and the token.
            QCOMPARE(keys.size(), std::size_t(2));
            const QString key = QString::fromStdString(nimbrel::platform::key_text(keys[1]));
            QCOMPARE(key, QStringLiteral("<%1>").arg(QLatin1String(token)));
            QVERIFY(!seen.contains(key));
            seen << key;
        }
    }

    void refuses_unreadable_strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << "";
        QTest::addRow("unknown bracketed name") << "<ctrl>+<hyper>";
        QTest::addRow("unknown bare name") << "<ctrl>+volume up";
        QTest::addRow("unclosed bracket") << "<ctrl+h";
        QTest::addRow("empty brackets") << "<>";
        QTest::addRow("trailing joiner") << "<ctrl>+";
        // After "<ctrl>++" the plus key is already taken, so the trailing h is refused.
        QTest::addRow("doubled joiner") << "<ctrl>++h";
        QTest::addRow("two plus signs") << "++";
        QTest::addRow("upper-case token") << "<CTRL>+h";
        QTest::addRow("key named twice") << "<ctrl>+<ctrl>+h";
        // Only one key that is not a modifier may appear in a combination.
        QTest::addRow("two keys") << "<ctrl>+a+b";
        QTest::addRow("control character") << "<ctrl>+\t";
        // Spaces are not trimmed, so " h" is no key.
        QTest::addRow("spaces around joiner") << "<ctrl> + h";
    }
    void refuses_unreadable_strings()
    {
        QFETCH(QString, text);
        QVERIFY_EXCEPTION_THROWN(nimbrel::platform::parse_combination(text.toStdString()),
                                 nimbrel::platform::CombinationError);
    }

    // Each script is a list of presses (+key) and releases (-key); `fired` is the number of
    // times the combination was recognised.
    void matcher_fires_once_per_completion_data()
    {
        QTest::addColumn<QString>("combination");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("fired");
        QTest::addRow("in order") << "<ctrl>+<alt>+h" << "+ctrl_l +alt_l +h -h -alt_l -ctrl_l" << 1;
        QTest::addRow("letter first") << "<ctrl>+<alt>+h" << "+h +ctrl_l +alt_r" << 1;
        QTest::addRow("right-hand modifiers") << "<ctrl>+<alt>+h" << "+ctrl_r +alt_r +H" << 1;
        // Repeated presses of a held key do not fire again. h must be released first, as the next
        // row shows.
        QTest::addRow("key repeat fires once") << "<ctrl>+<alt>+h" << "+ctrl_l +alt_l +h +h +h" << 1;
        QTest::addRow("again after a release")
            << "<ctrl>+<alt>+h" << "+ctrl_l +alt_l +h -h +h -h +h" << 3;
        QTest::addRow("a key missing") << "<ctrl>+<alt>+h" << "+ctrl_l +h -h" << 0;
        QTest::addRow("released before complete") << "<ctrl>+<alt>+h" << "+ctrl_l -ctrl_l +alt_l +h" << 0;
        // An extra held modifier blocks the match, and releasing it lets the match fire. A held
        // non-modifier such as "a" does not block it, as the "other keys" row shows.
        QTest::addRow("extra modifier held") << "<ctrl>+p" << "+ctrl_l +shift_l +p" << 0;
        QTest::addRow("extra modifier let go") << "<ctrl>+p" << "+ctrl_l +shift_l -shift_l +p" << 1;
        QTest::addRow("other keys do not matter") << "<ctrl>+p" << "+a +ctrl_l +p" << 1;
        QTest::addRow("letter alone") << "p" << "+p -p +a -a +p -p" << 2;
        QTest::addRow("letter with ctrl is not the letter") << "p" << "+ctrl_l +p" << 0;
        QTest::addRow("shifted character") << "<shift>+!" << "+shift_l +!" << 1;
        QTest::addRow("plus key") << "<ctrl>++" << "+ctrl_l ++" << 1;
        // A modifier-only combination fires on each press of that modifier, left or right, since
        // both fold to <ctrl>.
        QTest::addRow("modifier alone") << "<ctrl>" << "+ctrl_l -ctrl_l +ctrl_r" << 2;
    }
    void matcher_fires_once_per_completion()
    {
        QFETCH(QString, combination);
        QFETCH(QString, script);
        QFETCH(int, fired);
        int count = 0;
        CombinationMatcher matcher(nimbrel::platform::parse_combination(combination.toStdString()),
                                   [&] { ++count; });
        // Each step is a sign followed by a key name, so "++" is a press of the plus key.
        for (const QString& step : script.split(' ')) {
            const Key key = key_of(step.mid(1));
            if (step.startsWith('+'))
                matcher.press(key);
            else
                matcher.release(key);
        }
        // count records how many times the callback was called, and so how often the matcher
        // fired.
        QCOMPARE(count, fired);
    }
};

QTEST_GUILESS_MAIN(TestInputHook)
#include "test_input_hook.moc"
