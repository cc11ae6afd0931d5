/*
 * Checks paste_chord_for, which chooses the keys sent to paste into a window from its WM_CLASS
 * instance and class. The user's paste_keys entries are tried first, then TERMINAL_PASTE_KEYS,
 * then Ctrl+V. Each chord is compared as text: the key names are joined by '+', with " +primary"
 * appended when the chord also fills the PRIMARY selection. The table itself is checked for
 * lowercase, unique names and sendable combinations, and unreadable overrides must be logged.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "base/error_log.h"
#include "panel/paste_chord.h"
#include "platform/key_combination.h"

using nimbrel::PasteChord;
using nimbrel::PasteKeyOverrides;
using nimbrel::WindowClass;
// Registered so PasteKeyOverrides can be a QTest data column.
Q_DECLARE_METATYPE(PasteKeyOverrides)

namespace {

// Shift then Insert with the PRIMARY flag reads "<shift>+<insert> +primary", which lets a whole
// chord be compared in one string.
QString text_of(const PasteChord& chord)
{
    QStringList keys;
    for (const nimbrel::platform::Key& key : chord.keys)
        keys << QString::fromStdString(nimbrel::platform::key_text(key));
    return keys.join(QLatin1Char('+')) + (chord.primary_selection ? QStringLiteral(" +primary") : QString());
}

}  // namespace

class TestPasteChord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which keys go to which window: the terminal table by either half of WM_CLASS in any case,
    // the user's `paste_keys` before it, Ctrl+V for everything else.
    void chord_by_window_class_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("window_class");
        QTest::addColumn<PasteKeyOverrides>("overrides");
        QTest::addColumn<QString>("chord");
        const PasteKeyOverrides none;
        QTest::addRow("an editor") << "gedit" << "Gedit" << none << "<ctrl>+v";
        QTest::addRow("unknown window") << "" << "" << none << "<ctrl>+v";
        QTest::addRow("Windows console host") << "" << "ConsoleWindowClass" << none << "<ctrl>+v";
        QTest::addRow("Windows Terminal") << "" << "CASCADIA_HOSTING_WINDOW_CLASS" << none << "<ctrl>+v";
        QTest::addRow("xterm") << "xterm" << "XTerm" << none << "<shift>+<insert> +primary";
        QTest::addRow("urxvt") << "urxvt" << "URxvt" << none << "<shift>+<insert> +primary";
        QTest::addRow("GNOME Terminal") << "gnome-terminal-server" << "Gnome-terminal" << none
                                        << "<ctrl>+<shift>+v";
        QTest::addRow("Konsole") << "konsole" << "konsole" << none << "<ctrl>+<shift>+v";
        QTest::addRow("Alacritty") << "Alacritty" << "Alacritty" << none << "<ctrl>+<shift>+v";
        QTest::addRow("kitty") << "kitty" << "kitty" << none << "<ctrl>+<shift>+v";
        QTest::addRow("Tilix") << "tilix" << "Tilix" << none << "<ctrl>+<shift>+v";
        QTest::addRow("Terminator") << "terminator" << "Terminator" << none << "<ctrl>+<shift>+v";
        QTest::addRow("xfce4-terminal") << "xfce4-terminal" << "Xfce4-terminal" << none
                                        << "<ctrl>+<shift>+v";
        QTest::addRow("WezTerm") << "org.wezfurlong.wezterm" << "org.wezfurlong.wezterm" << none
                                 << "<ctrl>+<shift>+v";
        // A match on the instance alone is enough when the class is empty.
        QTest::addRow("only the instance known") << "st-256color" << "" << none << "<ctrl>+<shift>+v";
        // Names are matched whole: "xterminal-notes" contains "xterm" but still gets Ctrl+V.
        QTest::addRow("a class that merely contains a terminal's name")
            << "xterminal-notes" << "Xterminal-notes" << none << "<ctrl>+v";
        QTest::addRow("override a terminal")
            << "xterm" << "XTerm" << PasteKeyOverrides{{"xterm", "<ctrl>+<shift>+v"}} << "<ctrl>+<shift>+v";
        // The override key "KITTY" matches the window "kitty", so case is ignored on the user's
        // side too.
        QTest::addRow("override matches any case")
            << "kitty" << "kitty" << PasteKeyOverrides{{"KITTY", "<ctrl>+v"}} << "<ctrl>+v";
        QTest::addRow("extend to a new class")
            << "emacs" << "Emacs" << PasteKeyOverrides{{"Emacs", "<ctrl>+y"}} << "<ctrl>+y";
        // A user-given Shift+Insert gets the PRIMARY flag just as the table's Shift+Insert does.
        QTest::addRow("Shift+Insert also fills PRIMARY")
            << "mlterm" << "mlterm" << PasteKeyOverrides{{"mlterm", "<shift>+<insert>"}}
            << "<shift>+<insert> +primary";
        QTest::addRow("other classes' entries leave it alone")
            << "xterm" << "XTerm" << PasteKeyOverrides{{"kitty", "<ctrl>+v"}} << "<shift>+<insert> +primary";
        // An unknown modifier makes the entry unreadable, so the table's chord for konsole is used
        // instead.
        QTest::addRow("unreadable entry falls back to the table")
            << "konsole" << "konsole" << PasteKeyOverrides{{"konsole", "<ctrl>+<hyper>+v"}}
            << "<ctrl>+<shift>+v";
        // A combination with no non-modifier key counts as unreadable; with no table row for
        // gedit, the result is Ctrl+V.
        QTest::addRow("modifiers alone fall back to Ctrl+V")
            << "gedit" << "Gedit" << PasteKeyOverrides{{"gedit", "<ctrl>+<shift>"}} << "<ctrl>+v";
        // Entries are tried in order: "nonsense+" is skipped, the second entry is used, and the
        // third is never reached.
        QTest::addRow("first readable entry wins")
            << "xterm" << "XTerm"
            << PasteKeyOverrides{{"XTerm", "nonsense+"}, {"xterm", "<ctrl>+<shift>+v"}, {"xterm", "<ctrl>+v"}}
            << "<ctrl>+<shift>+v";
    }

    void chord_by_window_class()
    {
        QFETCH(QString, instance);
        QFETCH(QString, window_class);
        QFETCH(PasteKeyOverrides, overrides);
        QFETCH(QString, chord);
        // WindowClass takes the instance first, then the class.
        const WindowClass window{instance.toStdString(), window_class.toStdString()};
        QCOMPARE(text_of(nimbrel::paste_chord_for(window, overrides)), chord);
    }

    // Every row of the table is a chord that can be sent, and no class is listed twice.
    void table_rows_are_readable()
    {
        QSet<QString> seen;
        for (const nimbrel::TerminalPasteKeys& row : nimbrel::TERMINAL_PASTE_KEYS) {
            const QString name = QString::fromLatin1(row.window_class);
            // Table names must already be lowercase and appear only once, so a case-insensitive
            // lookup finds exactly one row.
            QVERIFY2(name == name.toLower(), row.window_class);
            QVERIFY2(!seen.contains(name), row.window_class);
            seen.insert(name);
            const auto keys = nimbrel::platform::parse_combination(row.combination);
            // Each combination must parse and end on a non-modifier key, the same rule that
            // rejects user entries.
            QVERIFY2(!keys.empty() && !nimbrel::platform::is_modifier(keys.back()), row.combination);
        }
    }

    // A setting that cannot be read is said in the log, naming the class and the text.
    void unreadable_entry_is_logged()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("error.log"));
        nimbrel::open_error_log(log.toStdString());
        // "<ctrl>+" ends without a key, so the entry is unreadable, and the log must quote both
        // that text and the class name.
        nimbrel::paste_chord_for({"kitty", "kitty"}, {{"kitty", "<ctrl>+"}});
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("\"<ctrl>+\"")) && text.contains(QStringLiteral("\"kitty\"")),
                 qPrintable(text));
    }
};

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPasteChord)
#include "test_paste_chord.moc"
