#include "ui/drop_shadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <qdrawutil.h>
#include <cmath>

namespace nimbrel {
namespace {

// The part of the tile at each side that is drawn unstretched: the shadow outside the card,
// the rounded corner, and how far the blur carries the corner's shape into the card.
int corner_size(double blur, int radius)
{
    return radius + 2 * shadow_extent(blur);
}

const QPixmap& cached_tile(double blur, int dy, int alpha, int radius)
{
    static QHash<QString, QPixmap> tiles;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(blur).arg(dy).arg(alpha).arg(radius);
    auto found = tiles.find(key);
    if (found == tiles.end())
        found = tiles.insert(key, QPixmap::fromImage(shadow_tile(blur, dy, alpha, radius)));
    return *found;
}

// Paints the card's shadow in its parent, below the card and its siblings.
class CardShadow : public QObject {
public:
    CardShadow(QWidget* card, double blur, int dy, int alpha, int radius)
        : QObject(card), _card(card), _canvas(card->parentWidget()), _blur(blur), _dy(dy),
          _alpha(alpha), _radius(radius)
    {
        if (_canvas)
            _canvas->installEventFilter(this);
        card->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _card && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                                 || event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            if (_canvas)
                _canvas->update();
        } else if (watched == _canvas && event->type() == QEvent::Paint && _card
                   && _card->isVisibleTo(_canvas)) {
            // Runs inside the parent's paint event, before the parent and its children draw.
            paint();
        }
        return false;
    }

private:
    void paint()
    {
        const int extent = shadow_extent(_blur);
        const int corner = corner_size(_blur, _radius);
        const QRect target = _card->geometry().adjusted(-extent, -extent, extent, extent).translated(0, _dy);
        const QPixmap& tile = cached_tile(_blur, _dy, _alpha, _radius);
        if (target.width() < 2 * corner || target.height() < 2 * corner)
            return;  // a card smaller than its own corners has no room for the pattern
        QPainter painter(_canvas);
        const QMargins corners(corner, corner, corner, corner);
        qDrawBorderPixmap(&painter, target, corners, tile, tile.rect(), corners);
    }

    QPointer<QWidget> _card;
    QPointer<QWidget> _canvas;
    double _blur;
    int _dy;
    int _alpha;
    int _radius;
};

}  // namespace

int shadow_extent(double blur)
{
    return static_cast<int>(std::ceil(blur));
}

QImage shadow_tile(double blur, int dy, int alpha, int radius)
{
    const int extent = shadow_extent(blur);
    const int card = 2 * (radius + extent) + 1;
    const int size = card + 2 * extent;
    // Qt's own drop shadow of the card's shape, rendered once; the card's place (`dy` above the
    // shadow) is then cut out again, leaving only what shows around the card.
    QGraphicsScene scene;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, card, card), radius, radius);
    auto* item = scene.addPath(shape, QPen(Qt::NoPen), Qt::black);
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(blur);
    effect->setOffset(0, dy);
    effect->setColor(QColor(0, 0, 0, alpha));
    item->setGraphicsEffect(effect);
    QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, size, size), QRectF(-extent, dy - extent, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(shape.translated(extent, extent - dy), Qt::black);
    painter.end();
    return tile;
}

void add_drop_shadow(QWidget* widget, double blur, int dy, int alpha, int radius)
{
    new CardShadow(widget, blur, dy, alpha, radius);
}

}  // namespace nimbrel
