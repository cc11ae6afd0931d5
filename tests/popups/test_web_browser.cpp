/*
 * Tests link opening: browser_commands turns a BROWSER-style value and an address into argument
 * lists, and open_in_browser tries xdg-open first, then those lists one by one. Launch fakes the
 * PATH lookup and the process start, recording each command so a test can compare what was
 * started. Each case opens a fresh error log in a temporary directory before opening the link, so
 * that the log shows exactly whether a failure was reported.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "base/error_log.h"
#include "popups/web_browser.h"

using Commands = QList<QStringList>;

namespace {

// The address holds "%20" and "&", so the cases show it passes through substitution untouched: it
// is not read as "%s" and not split.
const QString ADDRESS = QStringLiteral("https://chat.example/a?q=x%20y&b=1");

// A PATH of known programs and a record of what was started.
struct Launch {
    QStringList installed;   // names found on PATH
    QStringList failing;     // found, but they do not start
    Commands started;

    nimbrel::BrowserLaunch make(const QString& browser)
    {
        // The lookup returns "/bin/" plus the name for an installed or failing name, and an empty
        // string otherwise.
        return {[this](const QString& name) {
                    return installed.contains(name) || failing.contains(name) ? "/bin/" + name : QString();
                },
                [this](const QString& program, const QStringList& args) {
                    started << (QStringList{program} + args);
                    // mid(5) drops the "/bin/" prefix the lookup added, so "/bin/broken" is
                    // checked as "broken". The command is recorded even when the start fails.
                    return !failing.contains(program.mid(5));
                },
                browser};
    }
};

}  // namespace

// Links open through xdg-open, or by the BROWSER convention where it is missing.
class TestWebBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void browser_commands_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<Commands>("commands");
        const QString a = ADDRESS;
        // An empty BROWSER yields no commands at all.
        QTest::addRow("unset") << "" << Commands{};
        QTest::addRow("a program") << "firefox" << Commands{{"firefox", a}};
        QTest::addRow("the address in its place") << "firefox --new-tab %s" << Commands{{"firefox", "--new-tab", a}};
        QTest::addRow("inside a word") << "browse --url=%s --x" << Commands{{"browse", "--url=" + a, "--x"}};
        // A colon separates alternatives. An entry without "%s" gets the address as its last
        // argument, as "w3m" shows.
        QTest::addRow("a list, in turn") << "w3m:lynx %s -dump" << Commands{{"w3m", a}, {"lynx", a, "-dump"}};
        QTest::addRow("empty entries skipped") << ":: firefox ::" << Commands{{"firefox", a}};
        QTest::addRow("a path") << "/opt/b/browser" << Commands{{"/opt/b/browser", a}};
        // "%%" becomes one "%" and is not taken as the start of "%s".
        QTest::addRow("a percent sign") << "b --zoom=100%% %s" << Commands{{"b", "--zoom=100%", a}};
        QTest::addRow("runs of white space") << " b \t -x  %s " << Commands{{"b", "-x", a}};
    }
    void browser_commands()
    {
        QFETCH(QString, browser);
        QFETCH(Commands, commands);
        const std::vector<QStringList> made = nimbrel::browser_commands(browser, ADDRESS);
        QCOMPARE(Commands(made.begin(), made.end()), commands);
    }

    // An address is one argument, whatever it holds: no shell ever reads it.
    void the_address_is_never_split_or_read_again()
    {
        const QString odd = QStringLiteral("https://x.example/%s?a=b;c&d=$(id)%20e");
        const std::vector<QStringList> made = nimbrel::browser_commands(QStringLiteral("b %s"), odd);
        QCOMPARE(made.size(), std::size_t(1));
        QCOMPARE(made.front(), (QStringList{"b", odd}));
    }

    void what_is_started_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<Commands>("started");
        QTest::addColumn<bool>("opened");
        const QString a = ADDRESS;
        // When xdg-open is found, it alone is started and BROWSER is never read.
        QTest::addRow("xdg-open first") << QStringList{"xdg-open", "firefox"} << QStringList{} << "firefox"
                                        << Commands{{"/bin/xdg-open", a}} << true;
        QTest::addRow("BROWSER without xdg-open") << QStringList{"firefox"} << QStringList{} << "firefox %s"
                                                  << Commands{{"/bin/firefox", a}} << true;
        QTest::addRow("a missing entry is passed over")
            << QStringList{"lynx"} << QStringList{} << "nowhere:lynx %s" << Commands{{"/bin/lynx", a}} << true;
        // A failing entry is still started and recorded, and then the next entry is tried.
        QTest::addRow("one that does not start is passed over")
            << QStringList{"lynx"} << QStringList{"broken"} << "broken:lynx"
            << Commands{{"/bin/broken", a}, {"/bin/lynx", a}} << true;
        QTest::addRow("neither") << QStringList{} << QStringList{} << "" << Commands{} << false;
        QTest::addRow("BROWSER names nothing that starts")
            << QStringList{} << QStringList{"broken"} << "nowhere:broken %s" << Commands{{"/bin/broken", a}} << false;
    }
    void what_is_started()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, failing);
        QFETCH(QString, browser);
        QFETCH(Commands, started);
        QFETCH(bool, opened);
        QTemporaryDir logs;
        const QString log_path = logs.filePath(QStringLiteral("error.log"));
        // The log must be open before open_in_browser runs, so that its error line lands in this
        // file.
        QVERIFY(nimbrel::open_error_log(log_path.toStdString()));
        Launch launch{installed, failing, {}};
        QCOMPARE(nimbrel::open_in_browser(QUrl(ADDRESS, QUrl::StrictMode), launch.make(browser)), opened);
        QCOMPARE(launch.started, started);
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The error line appears exactly when the link was not opened.
        QCOMPARE(text.contains(QStringLiteral("[ERROR] Cannot open the link '%1'").arg(ADDRESS)), !opened);
    }
};

QTEST_GUILESS_MAIN(TestWebBrowser)
#include "test_web_browser.moc"
