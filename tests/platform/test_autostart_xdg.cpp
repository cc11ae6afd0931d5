// The XDG autostart entry: where it goes, how it names the program, and that switching it off
// leaves nothing behind.
#include <QtTest>

#include <QTemporaryDir>

#include "platform/autostart.h"

class TestAutostartXdg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void the_entry_runs_the_program_even_with_odd_letters_in_its_path_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // The Exec value is always wrapped in double quotes, even when the path needs no escaping.
        QTest::newRow("plain") << "/usr/bin/nimbrel" << "Exec=\"/usr/bin/nimbrel\"";
        QTest::newRow("spaces and Chinese") << "/home/u/我的 程序/nimbrel" << "Exec=\"/home/u/我的 程序/nimbrel\"";
        // Inside quotes ", `, $ and \ take a backslash, which the string rules double; % is doubled.
        QTest::newRow("reserved letters") << "/opt/a\"b`c$d\\e%f/nimbrel"
                                          << "Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f/nimbrel\"";
    }
    void the_entry_runs_the_program_even_with_odd_letters_in_its_path()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir home;
        // Moves the config home into the temporary dir, so the entry lands under config/autostart
        // there.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        const auto autostart = nimbrel::platform::make_autostart(program.toStdString());
        QVERIFY(!autostart->enabled());
        // set_enabled gives an empty string on success and a message on failure.
        QCOMPARE(autostart->set_enabled(true), std::string());
        QVERIFY(autostart->enabled());
        QFile file(home.filePath(QStringLiteral("config/autostart/nimbrel.desktop")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(exec), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QCOMPARE(autostart->set_enabled(false), std::string());
        QVERIFY(!autostart->enabled());
        // Switching off removes the file, leaving config/autostart with no files.
        QCOMPARE(QDir(home.filePath(QStringLiteral("config/autostart"))).entryList(QDir::Files), QStringList());
        // Switching off twice is no failure.
        QCOMPARE(autostart->set_enabled(false), std::string());
    }

    void without_a_usable_config_home_the_entry_goes_to_the_home_folder()
    {
        QTemporaryDir home;
        const QByteArray saved_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // A relative XDG_CONFIG_HOME is not used, and the entry goes under HOME/.config instead.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        const auto autostart = nimbrel::platform::make_autostart("/usr/bin/nimbrel");
        QCOMPARE(autostart->set_enabled(true), std::string());
        QVERIFY(QFile::exists(home.filePath(QStringLiteral(".config/autostart/nimbrel.desktop"))));
        qputenv("HOME", saved_home);
    }

    void a_failure_is_reported()
    {
        QTemporaryDir home;
        // A plain file named autostart stands where the directory must be created, so the write
        // fails.
        QFile blocker(home.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        const auto autostart = nimbrel::platform::make_autostart("/usr/bin/nimbrel");
        QVERIFY(!autostart->set_enabled(true).empty());
        // After the failed write, enabled() still reports the entry as absent.
        QVERIFY(!autostart->enabled());
    }
};

QTEST_GUILESS_MAIN(TestAutostartXdg)
#include "test_autostart_xdg.moc"
