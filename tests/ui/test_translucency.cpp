#include <QtTest>

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/card_dialog.h"
#include "ui/toast.h"
#include "ui/translucency.h"

using nimbrel::set_translucency_probe;

namespace {

// Every pixel of the window that the desktop would show, as the window paints it.
struct Shown {
    QImage image;
    QRegion mask;
};

Shown shown(QWidget& window)
{
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // A masked widget renders its mask's bounding rectangle to the target offset.
    const QRegion mask = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    window.render(&image, mask.boundingRect().topLeft());
    return {image, mask};
}

// The pixels that the desktop shows but the window leaves (partly) see-through: black on a
// desktop without compositor.
int see_through_pixels(const Shown& shown)
{
    int count = 0;
    for (const QRect& r : shown.mask) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                count += qAlpha(shown.image.pixel(x, y)) < 255;
        }
    }
    return count;
}

}  // namespace

class TestTranslucency : public QObject {
    Q_OBJECT

    bool _compositor = true;

private Q_SLOTS:
    void init()
    {
        _compositor = true;
        set_translucency_probe([this] { return _compositor; });
    }
    void cleanupTestCase() { set_translucency_probe({}); }

    void the_probe_answers()
    {
        QVERIFY(nimbrel::translucency_available());
        _compositor = false;
        QVERIFY(!nimbrel::translucency_available());
        set_translucency_probe({});
        QVERIFY(nimbrel::translucency_available());
    }

    // With a compositor the dialog keeps its margin and soft shadow; without one it is cut to
    // its card, and the card is opaque to its rounded edge.
    void card_dialog_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addRow("with compositor") << true;
        QTest::addRow("without compositor") << false;
    }
    void card_dialog()
    {
        QFETCH(bool, compositor);
        _compositor = compositor;
        CardDialog dialog(nullptr, 400, QStringLiteral("添加分类"), 22);
        dialog.content_layout()->addWidget(new QLabel(QStringLiteral("名称")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect card(dialog.card()->mapTo(&dialog, QPoint(0, 0)), dialog.card()->size());
        QCOMPARE(card.width(), 368);
        const Shown result = shown(dialog);
        if (compositor) {
            QVERIFY(dialog.mask().isEmpty());
            // The shadow: a faint see-through grey below the card.
            QVERIFY(see_through_pixels(result) > 0);
            return;
        }
        QCOMPARE(see_through_pixels(result), 0);
        QCOMPARE(dialog.mask().boundingRect(), card);
        QVERIFY(!dialog.mask().contains(card.topLeft()));
        QVERIFY(dialog.mask().contains(card.topLeft() + QPoint(12, 0)));
        QVERIFY(dialog.mask().contains(card.center()));
        QVERIFY(!dialog.mask().contains(QPoint(4, 4)));
    }

    void toast_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addRow("with compositor") << true;
        QTest::addRow("without compositor") << false;
    }
    void toast()
    {
        QFETCH(bool, compositor);
        _compositor = compositor;
        auto* toast = new Toast(QStringLiteral("已粘贴"));
        toast->show_at_cursor();
        QVERIFY(QTest::qWaitForWindowExposed(toast));
        const Shown result = shown(*toast);
        if (compositor) {
            QVERIFY(toast->mask().isEmpty());
            // The rounded corners are see-through.
            QVERIFY(see_through_pixels(result) > 0);
        } else {
            QCOMPARE(see_through_pixels(result), 0);
            QVERIFY(!toast->mask().contains(QPoint(0, 0)));
            QVERIFY(toast->mask().contains(toast->rect().center()));
        }
        toast->_cleanup();
    }

    // The desktop is asked again at every show: a compositor that starts or stops in between
    // is seen the next time.
    void asked_again_at_every_show()
    {
        _compositor = false;
        CardDialog dialog(nullptr, 400, QStringLiteral("添加分类"), 22);
        dialog.show();
        QVERIFY(!dialog.mask().isEmpty());
        dialog.hide();
        _compositor = true;
        dialog.show();
        QVERIFY(dialog.mask().isEmpty());
        dialog.hide();
        _compositor = false;
        dialog.show();
        QVERIFY(!dialog.mask().isEmpty());
    }

    // The shape follows the card when the window changes size.
    void the_shape_follows_the_card()
    {
        _compositor = false;
        CardDialog dialog(nullptr, 400, QStringLiteral("添加分类"), 22);
        dialog.show();
        const int before = dialog.mask().boundingRect().height();
        dialog.content_layout()->addWidget(new QLabel(QStringLiteral("一\n二\n三\n四")));
        dialog.adjustSize();
        QTRY_VERIFY(dialog.mask().boundingRect().height() > before);
        QCOMPARE(dialog.mask().boundingRect().height(), dialog.card()->height());
    }
};

QTEST_MAIN(TestTranslucency)
#include "test_translucency.moc"
