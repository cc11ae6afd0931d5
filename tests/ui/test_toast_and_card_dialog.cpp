/*
 * Tests the transient Toast popup and the CardDialog frame. Toasts are driven without waiting:
 * fire stops a toast's own timer and emits its timeout by hand, then run_deferred_deletes carries
 * out pending deletions. The test can then check that each toast is gone and has left
 * Toast::_active_toasts. The CardDialog tests show a dialog with a button row and check its
 * geometry, window flags, button settings and keys.
 */
#include <QtTest>

#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/card_dialog.h"
#include "ui/toast.h"

namespace {

void fire(QTimer* timer)
{
    // An inactive timer would mean the toast never goes away by itself, so firing one fails the
    // test.
    QVERIFY(timer->isActive());
    // Stopping first keeps the real timeout from arriving a second time later.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

void run_deferred_deletes()
{
    // Deletion through deleteLater waits for the event loop. Sending the posted DeferredDelete
    // events does it at once, so a QPointer can be checked right after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TestToastAndCardDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toast_shows_beside_the_pointer()
    {
        // The expected position is read back with QCursor::pos, so the check holds even if setPos
        // does not move the pointer.
        QCursor::setPos(300, 200);
        auto* toast = new Toast(QStringLiteral("已粘贴"));
        QVERIFY(!toast->isVisible());
        // A toast joins the shared list when it is shown, not when it is built.
        QVERIFY(!Toast::_active_toasts.contains(toast));
        toast->show_at_cursor();
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->pos(), QCursor::pos() + QPoint(16, 16));
        QCOMPARE(toast->label->text(), QStringLiteral("已粘贴"));
        // The toast's size is exactly what its label asks for, with no margin of its own.
        QCOMPARE(toast->size(), toast->label->sizeHint());
        const Qt::WindowFlags flags = toast->windowFlags();
        QVERIFY(flags.testFlag(Qt::ToolTip));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(toast->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(toast->_timer->interval(), 1500);
        QVERIFY(toast->_timer->isSingleShot());
        // The QPointer turns null once the toast is deleted, which is how the deletion is
        // observed.
        QPointer<Toast> guard(toast);
        fire(toast->_timer);
        run_deferred_deletes();
        QVERIFY(guard.isNull());
        QVERIFY(Toast::_active_toasts.isEmpty());
    }

    void two_toasts_each_live_on_their_own_timer()
    {
        QPointer<Toast> first = new Toast(QStringLiteral("已保存"));
        first->show_at_cursor();
        // Half a second later (the first timer still runs) a second one appears.
        QPointer<Toast> second = new Toast(QStringLiteral("导出成功"));
        second->show_at_cursor();
        // The list keeps toasts in the order they were shown.
        QCOMPARE(Toast::_active_toasts, (QList<Toast*>{first.data(), second.data()}));
        QVERIFY(first->isVisible() && second->isVisible());

        fire(first->_timer);
        run_deferred_deletes();
        QVERIFY(first.isNull());
        // Deleting one toast leaves the other's visibility and timer untouched.
        QVERIFY(second && second->isVisible());
        QVERIFY(second->_timer->isActive());
        QCOMPARE(Toast::_active_toasts, QList<Toast*>{second.data()});

        fire(second->_timer);
        run_deferred_deletes();
        QVERIFY(second.isNull());
        QVERIFY(Toast::_active_toasts.isEmpty());
    }

    void card_dialog_width_400_shows_a_card_368_wide()
    {
        QWidget parent;
        CardDialog dialog(&parent, 400, QStringLiteral("添加分类"), 22);
        auto* cancel = CardDialog::make_secondary_button(QStringLiteral("取消"));
        auto* add = CardDialog::make_primary_button(QStringLiteral("添加"));
        dialog.add_button_row({cancel, add});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.width(), 400);
        // The card sits 16 pixels inside the translucent dialog on every side, so a dialog 400
        // wide leaves 400 − 2 × 16 = 368 for the card.
        QCOMPARE(dialog.card()->geometry(),
                 QRect(16, 16, 368, dialog.height() - 32));
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialog.title_label()->text(), QStringLiteral("添加分类"));
        // The title is the first widget of the content layout, above anything added later.
        QCOMPARE(dialog.content_layout()->itemAt(0)->widget(), dialog.title_label());
        // Buttons at the right end, "取消" first, neither is the default.
        QVERIFY(cancel->x() < add->x());
        // The button row ends 32 pixels inside the card's contents rect.
        QCOMPARE(add->geometry().right(), dialog.card()->contentsRect().right() - 32);
        QCOMPARE(cancel->height(), 40);
        QVERIFY(!cancel->isDefault() && !add->isDefault());
        // With neither default nor autoDefault set, Return has no button to press.
        QVERIFY(!cancel->autoDefault() && !add->autoDefault());
        QCOMPARE(add->cursor().shape(), Qt::PointingHandCursor);
    }

    void escape_rejects_and_enter_presses_nothing()
    {
        CardDialog dialog(nullptr, 440, QStringLiteral("添加 AI 网站"), 20);
        auto* cancel = CardDialog::make_secondary_button(QStringLiteral("取消"));
        auto* add = CardDialog::make_primary_button(QStringLiteral("添加"));
        connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        connect(add, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.add_button_row({cancel, add});
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);
        // Return pressed nothing, so the dialog is still open.
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        // Escape ends the dialog exactly once, with the Rejected code.
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestToastAndCardDialog)
#include "test_toast_and_card_dialog.moc"
