/*
 * Tests the AI links popup, a frameless tool-tip card that stays on top, lists each link as a
 * push-button row below an anchor button, opens a clicked address through an injected opener, and
 * hides after a delay. Each test builds a Fixture whose ManualScheduler only moves when the test
 * advances it, so the hide timer fires at exact, chosen times. The opener records every URL and
 * returns opener_result. Rows are read straight from the popup's _lo layout, so captions follow
 * layout order. Invalid addresses are checked through an error log file opened before the click.
 */
#include <QtTest>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include "base/error_log.h"
#include "base/single_shot_timer.h"
#include "fakes/manual_scheduler.h"
#include "popups/ai_links_popup.h"

using nimbrel::LinkRecord;
using Links = std::vector<LinkRecord>;
// Lets QTest data columns carry a vector of LinkRecord as a QVariant; addColumn<Links> needs this
// registration.
Q_DECLARE_METATYPE(Links)

namespace {

// The third link has a non-ASCII caption and a query with a percent escape and an ampersand, so a
// click can show that the address reaches the opener byte for byte.
const Links THREE = {{"DeepSeek", "https://chat.deepseek.com/"},
                     {"Kimi", "https://kimi.moonshot.cn/"},
                     {"通义", "https://tongyi.aliyun.com/qianwen/?q=a%20b&x=1"}};

// Delivers the event synchronously, so the popup's Enter and Leave handling has run before the
// next statement, with no real pointer motion.
void send(QWidget& widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(&widget, &event);
}

// The row buttons in layout order (the rows of a previous build are gone from the layout even
// before they are deleted).
QList<QPushButton*> rows_of(AILinksPopup& popup)
{
    // Only QPushButton items count, so any other layout item is skipped and index 0 is the first
    // row.
    QList<QPushButton*> rows;
    for (int i = 0; i < popup._lo->count(); ++i)
        if (auto* row = qobject_cast<QPushButton*>(popup._lo->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

// Button text as stored, so a mnemonic ampersand appears doubled, as the "R&&D" row expects.
QStringList captions(AILinksPopup& popup)
{
    QStringList texts;
    for (QPushButton* row : rows_of(popup))
        texts.append(row->text());
    return texts;
}

// A popup on a hand-driven scheduler whose browser only notes the addresses, shown below a
// stand-in for the globe button.
struct Fixture {
    // scheduler is declared before popup, and members are built in declaration order, so the
    // pointer passed here already refers to a constructed scheduler.
    Fixture() : popup(&scheduler)
    {
        // The lambda captures this, so a Fixture must stay where it was built; opener_result is
        // read at call time, letting a test switch to failure between clicks.
        popup.set_url_opener([this](const QUrl& url) {
            opened.append(url);
            return opener_result;
        });
        // A parentless 36 px button at (500, 300); placed_below_the_button expects the card at its
        // global bottom-left plus 4 px, that is mapToGlobal(0, 40).
        button.setGeometry(500, 300, 36, 36);
        button.show();
    }

    // Moves the hand-driven clock to an absolute time in ms, firing every timer due by then.
    void at(int ms) { scheduler.advance_to(ms); }

    ManualScheduler scheduler;
    AILinksPopup popup;
    QPushButton button;
    QList<QUrl> opened;
    bool opener_result = true;
};

}  // namespace

class TestAILinksPopup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_kind()
    {
        ManualScheduler scheduler;
        AILinksPopup popup(&scheduler);
        QVERIFY(popup.windowFlags() & Qt::ToolTip);
        QVERIFY(popup.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup.testAttribute(Qt::WA_TranslucentBackground));
        // With no parent the card is its own top-level window.
        QVERIFY(!popup.parent());
        QVERIFY(!popup.isVisible());
    }

    void rows_data()
    {
        QTest::addColumn<Links>("links");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("list order") << THREE << QStringList{"DeepSeek", "Kimi", "通义"};
        QTest::addRow("duplicates kept")
            << Links{{"A", "https://a.example/"}, {"A", "https://b.example/"}}
            << QStringList{"A", "A"};
        QTest::addRow("empty list") << Links{} << QStringList{};
        // A lone '&' in QPushButton text marks a mnemonic, so the caption doubles it to display
        // "R&D".
        QTest::addRow("an ampersand shows as itself")
            << Links{{"R&D", "https://r.example/"}} << QStringList{"R&&D"};
    }

    void rows()
    {
        QFETCH(Links, links);
        QFETCH(QStringList, expected);
        Fixture f;
        f.popup.set_links(links);
        QCOMPARE(captions(f.popup), expected);
        for (QPushButton* row : rows_of(f.popup))
            QCOMPARE(row->cursor().shape(), Qt::PointingHandCursor);
        // Even without rows the card is shown below the button, margins only.
        f.popup.show_below(&f.button);
        QVERIFY(f.popup.isVisible());
        // With no rows the height comes from the margins alone, which must still be positive.
        QVERIFY(f.popup.height() > 0);
    }

    // A rebuild replaces every row; the old ones die once the event loop runs.
    void rebuild_replaces_rows()
    {
        Fixture f;
        f.popup.set_links(THREE);
        QPointer<QPushButton> old_row = rows_of(f.popup).first();
        f.popup.set_links(Links{{"Only", "https://only.example/"}});
        QCOMPARE(captions(f.popup), QStringList{"Only"});
        QVERIFY(old_row);  // not yet: a rebuild may start inside a row's own signal
        // Flushing DeferredDelete runs the pending deleteLater calls; the QPointer then reads
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old_row);
        QCOMPARE(f.popup.sizeHint(), f.popup.size());
    }

    void placed_below_the_button()
    {
        Fixture f;
        f.popup.set_links(THREE);
        // A hide already pending must be cancelled by show_below, as the check on _hide_timer
        // confirms.
        f.popup.schedule_hide();
        f.popup.show_below(&f.button);
        QCOMPARE(f.popup.pos(), f.button.mapToGlobal(QPoint(0, 36 + 4)));
        QVERIFY(!f.popup._hide_timer->is_active());
    }

    // The second row opens the second address, unchanged, and hides the card at once.
    void click_opens_and_hides()
    {
        Fixture f;
        f.popup.set_links(THREE);
        f.popup.show_below(&f.button);
        // Index 2 is the third row; comparing toEncoded with the raw string shows %20 and & arrive
        // unchanged.
        rows_of(f.popup).at(2)->click();
        QCOMPARE(f.opened, QList<QUrl>{QUrl(QString::fromStdString(THREE[2].url))});
        QCOMPARE(f.opened.first().toEncoded(), QByteArray::fromStdString(THREE[2].url));
        QVERIFY(!f.popup.isVisible());

        // A launch that fails is not reported; the card hides all the same.
        f.opener_result = false;
        f.popup.show_below(&f.button);
        rows_of(f.popup).at(1)->click();
        QCOMPARE(f.opened.size(), 2);
        QCOMPARE(f.opened.last(), QUrl(QStringLiteral("https://kimi.moonshot.cn/")));
        QVERIFY(!f.popup.isVisible());
    }

    // Nothing that is not a valid absolute address reaches the browser; it is logged instead.
    void invalid_address_is_logged_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("empty") << "";
        QTest::addRow("no scheme") << "chat.example.com";
        QTest::addRow("space in the host") << "https://exa mple.com/";
        QTest::addRow("bad percent escape") << "https://example.com/%zz";
    }

    void invalid_address_is_logged()
    {
        QFETCH(QString, address);
        QTemporaryDir logs;
        const QString log_path = logs.filePath(QStringLiteral("error.log"));
        // The log is opened before the click so the error line lands in this test's temporary
        // file.
        QVERIFY(nimbrel::open_error_log(log_path.toStdString()));
        Fixture f;
        f.popup.set_links(Links{{"Bad", address.toStdString()}});
        f.popup.show_below(&f.button);
        rows_of(f.popup).first()->click();
        QVERIFY(f.opened.isEmpty());
        QVERIFY(!f.popup.isVisible());
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // On failure the whole log text is printed.
        QVERIFY2(text.contains(QStringLiteral("[ERROR] Invalid link address '%1'").arg(address)),
                 qPrintable(text));
    }

    // Each row: pointer steps 300 ms apart, then whether the card is still shown 400 ms later.
    void hide_timer_paths_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("shown");
        QTest::addRow("leaving the button sideways") << QStringList{"leave_button"} << false;
        QTest::addRow("from the button into the card")
            << QStringList{"leave_button", "enter"} << true;
        QTest::addRow("leaving the card") << QStringList{"leave_button", "enter", "leave"} << false;
        QTest::addRow("back onto the button")
            << QStringList{"leave_button", "show_below"} << true;
    }

    void hide_timer_paths()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, shown);
        Fixture f;
        f.popup.set_links(THREE);
        f.popup.show_below(&f.button);
        for (const QString& step : steps) {
            // leave_button maps to schedule_hide, enter and leave to synthetic events, and any
            // other step to show_below.
            if (step == QLatin1String("leave_button"))
                f.popup.schedule_hide();
            else if (step == QLatin1String("enter"))
                send(f.popup, QEvent::Enter);
            else if (step == QLatin1String("leave"))
                send(f.popup, QEvent::Leave);
            else
                f.popup.show_below(&f.button);
            // 300 ms is under the 400 ms hide delay, so each step is checked while a scheduled
            // hide is still pending.
            f.at(f.scheduler.now + 300);
            QVERIFY2(f.popup.isVisible(), qPrintable(step));
        }
        // For leave_button alone: scheduled at 0, visible at 300 and 399, hidden at 400.
        f.at(f.scheduler.now + 99);
        QVERIFY(f.popup.isVisible());
        f.at(f.scheduler.now + 1);
        QCOMPARE(f.popup.isVisible(), shown);
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets need.
QTEST_MAIN(TestAILinksPopup)
#include "test_ai_links_popup.moc"
