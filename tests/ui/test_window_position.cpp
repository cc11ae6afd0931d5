/*
 * Tests settle_window_position and the drop-down list of ChevronComboBox against an origin
 * reported by the probe installed with set_window_origin_probe. The first test checks that a shown
 * window is moved to the reported origin, that the probe is asked once per call, and that neither
 * a missing probe nor a hidden window changes anything. The second test reports a fixed origin for
 * every window and checks that the list opens beside the box at that origin. cleanup removes the
 * probe after each test function.
 */
#include <QtTest>

#include <QAbstractItemView>
#include <QDialog>
#include <QVBoxLayout>

#include "ui/chevron_combo_box.h"
#include "ui/window_position.h"

using nimbrel::settle_window_position;
using nimbrel::set_window_origin_probe;

// Qt's idea of where a window is, set right again from the display server's when they differ.
class TestWindowPosition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The probes capture a test's locals by reference, so a probe left installed would refer to
    // locals that no longer exist in the next test.
    void cleanup() { set_window_origin_probe(nullptr); }

    void qt_is_told_where_the_window_is_data()
    {
        QTest::addColumn<bool>("probed");
        QTest::addColumn<QPoint>("real");  // where the display server has the window
        QTest::addColumn<QPoint>("after");
        // Without a probe the window stays where move put it, at (120, 80). With a probe, after
        // always equals real, so a report of the same spot changes nothing and a report of (622,
        // 40) moves it there.
        QTest::addRow("no probe") << false << QPoint() << QPoint(120, 80);
        QTest::addRow("where Qt believes") << true << QPoint(120, 80) << QPoint(120, 80);
        QTest::addRow("elsewhere") << true << QPoint(622, 40) << QPoint(622, 40);
    }
    void qt_is_told_where_the_window_is()
    {
        QFETCH(bool, probed);
        QFETCH(QPoint, real);
        QFETCH(QPoint, after);
        QDialog window(nullptr, Qt::FramelessWindowHint);
        window.resize(200, 100);
        window.move(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Counts probe calls: one for the call on the shown window, and none added by the call
        // after hide.
        int asked = 0;
        if (probed)
            set_window_origin_probe([&](WId id) -> std::optional<QPoint> {
                ++asked;
                // Answers only for this dialog's window id and gives nullopt for any other id.
                return id == window.winId() ? std::optional<QPoint>(real) : std::nullopt;
            });
        settle_window_position(&window);
        QCOMPARE(window.geometry().topLeft(), after);
        QCOMPARE(asked, probed ? 1 : 0);
        // A hidden window is left alone.
        window.hide();
        settle_window_position(&window);
        QCOMPARE(asked, probed ? 1 : 0);
    }

    // The drop-down list opens at its box on the screen, also when Qt had the dialog elsewhere.
    void the_list_opens_at_the_box_where_it_really_is()
    {
        QDialog dialog(nullptr, Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&dialog);
        auto* box = new ChevronComboBox(&dialog);
        box->addItems({QStringLiteral("双击 Alt"), QStringLiteral("鼠标中键")});
        layout->addWidget(box);
        dialog.resize(300, 200);
        dialog.move(0, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint real(400, 150);
        // Every window is reported at (400, 150), although Qt placed the dialog at (0, 0).
        set_window_origin_probe([&](WId) { return std::optional<QPoint>(real); });
        box->showPopup();
        QWidget* popup = box->view()->window();
        QVERIFY(popup->isVisible());
        // The reported origin plus the box's offset inside the dialog; a box laid out at (9, 9)
        // would give (409, 159).
        const QPoint box_on_screen = real + box->mapTo(&dialog, QPoint(0, 0));
        // The list's left edge may be off by at most 4 pixels. Its top must lie between the box's
        // top and 8 pixels below the box's bottom. The message prints both positions when the
        // check fails.
        QVERIFY2(qAbs(popup->x() - box_on_screen.x()) <= 4 &&
                     popup->y() >= box_on_screen.y() && popup->y() <= box_on_screen.y() + box->height() + 8,
                 qPrintable(QStringLiteral("the list at %1,%2; the box at %3,%4")
                                .arg(popup->x()).arg(popup->y()).arg(box_on_screen.x()).arg(box_on_screen.y())));
        // Closes the list while the dialog and the probe still exist.
        box->hidePopup();
    }
};

QTEST_MAIN(TestWindowPosition)
#include "test_window_position.moc"
