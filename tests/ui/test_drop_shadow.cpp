// The card shadow painted from a nine-patch must look like Qt's own drop shadow effect on the
// same card, at every size, and leave the card's own place untouched.
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtTest>
#include <algorithm>

#include "ui/drop_shadow.h"

using nimbrel::add_drop_shadow;
using nimbrel::shadow_extent;

namespace {

constexpr int MARGIN = 40;  // room around the card for any shadow of the table

QPainterPath card_shape(const QSize& size, int radius)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(MARGIN, MARGIN, size.width(), size.height()), radius, radius);
    return shape;
}

// Qt's drop shadow effect on an opaque card, with the card's own pixels cut out again.
QImage reference(const QSize& card, double blur, int dy, int alpha, int radius)
{
    const QSize canvas = card + QSize(2 * MARGIN, 2 * MARGIN);
    QGraphicsScene scene;
    auto* item = scene.addPath(card_shape(card, radius), QPen(Qt::NoPen), Qt::black);
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(blur);
    effect->setOffset(0, dy);
    effect->setColor(QColor(0, 0, 0, alpha));
    item->setGraphicsEffect(effect);
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), canvas), QRectF(QPointF(0, 0), canvas));
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(card_shape(card, radius), Qt::black);
    return image;
}

// A transparent window with a card that paints nothing itself: only the shadow shows.
QImage painted(const QSize& card, double blur, int dy, int alpha, int radius)
{
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(card + QSize(2 * MARGIN, 2 * MARGIN));
    auto* frame = new QFrame(&window);
    frame->setGeometry(QRect(QPoint(MARGIN, MARGIN), card));
    add_drop_shadow(frame, blur, dy, alpha, radius);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(card_shape(card, radius), Qt::black);
    return image;
}

// The largest difference in opacity, and where it is, leaving out the card's anti-aliased rim
// (`rim`: there the card's own edge pixels cover the shadow and both sides differ only in how
// the rim was cut).
QString largest_alpha_difference(const QImage& a, const QImage& b, const QImage& rim, int* largest)
{
    QPoint at;
    *largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(rim.pixel(x, y)) != 0)
                continue;
            const int difference = std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
            if (difference > *largest) {
                *largest = difference;
                at = QPoint(x, y);
            }
        }
    return QStringLiteral("%1 at (%2, %3)").arg(*largest).arg(at.x()).arg(at.y());
}

}  // namespace

class TestDropShadow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looks_like_qts_own_effect_data()
    {
        QTest::addColumn<QSize>("card");
        QTest::addColumn<double>("blur");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("radius");
        QTest::addRow("panel") << QSize(580, 680) << 32.0 << 2 << 30 << 12;
        QTest::addRow("card dialog") << QSize(368, 190) << 24.0 << 4 << 30 << 12;
        QTest::addRow("preview") << QSize(300, 400) << 20.0 << 2 << 35 << 12;
        QTest::addRow("links") << QSize(200, 120) << 20.0 << 4 << 25 << 10;
        // Just room for the four unstretched corners: nothing in between to stretch.
        QTest::addRow("smallest card") << QSize(2 * (10 + 2 * 20) - 2 * 20, 2 * (10 + 2 * 20) - 2 * 20)
                                       << 20.0 << 4 << 25 << 10;
    }

    void looks_like_qts_own_effect()
    {
        QFETCH(QSize, card);
        QFETCH(double, blur);
        QFETCH(int, dy);
        QFETCH(int, alpha);
        QFETCH(int, radius);
        const QImage expected = reference(card, blur, dy, alpha, radius);
        const QImage actual = painted(card, blur, dy, alpha, radius);
        // The shadow is really there: its darkest pixel, just below the card's bottom edge.
        const int below = MARGIN + card.height() + 1;
        QVERIFY(qAlpha(actual.pixel(MARGIN + card.width() / 2, below)) > alpha / 4);
        QImage rim(expected.size(), QImage::Format_ARGB32_Premultiplied);
        rim.fill(Qt::transparent);
        {
            QPainter painter(&rim);
            QPainterPathStroker stroker;
            stroker.setWidth(3);
            painter.fillPath(stroker.createStroke(card_shape(card, radius)), Qt::black);
        }
        int largest = 0;
        const QString where = largest_alpha_difference(expected, actual, rim, &largest);
        QVERIFY2(largest <= 2, qPrintable(where));
        // Nothing beyond the shadow's reach.
        const int extent = shadow_extent(blur);
        QCOMPARE(qAlpha(actual.pixel(MARGIN - extent - 1, MARGIN + card.height() / 2)), 0);
    }

    void the_card_moving_repaints_its_shadow_where_it_is()
    {
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(400, 300);
        auto* frame = new QFrame(&window);
        frame->setGeometry(40, 40, 120, 100);
        add_drop_shadow(frame, 20, 2, 30, 12);
        frame->move(200, 120);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(image.pixel(100, 141)), 0);     // below the old place
        QVERIFY(qAlpha(image.pixel(260, 221)) > 0);     // below the new one
    }
};

QTEST_MAIN(TestDropShadow)
#include "test_drop_shadow.moc"
