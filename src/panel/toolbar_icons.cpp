#include "panel/toolbar_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <cmath>

#include "ui/style.h"

namespace nimbrel {

namespace {

// Draws icon `name` of `size` logical pixels on a pixmap of `scale` device pixels to each.
QPixmap draw_icon(const QString& name, int size, const QColor& color, qreal scale)
{
    QPixmap pixmap(qRound(size * scale), qRound(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = color.isValid() ? color : QColor(palette::text2);
    QPen pen(ink);
    pen.setWidthF(1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double s = size / 24.0;
    auto line = [&](double x1, double y1, double x2, double y2) {
        painter.drawLine(QPointF(x1 * s, y1 * s), QPointF(x2 * s, y2 * s));
    };

    if (name == QLatin1String("search")) {
        painter.drawEllipse(QRectF(3 * s, 3 * s, 11 * s, 11 * s));
        line(12, 12, 20, 20);
    } else if (name == QLatin1String("globe")) {
        const double m = 0.14 * size;
        const double r = (size - 2 * m) / 2;
        const double c = size / 2.0;
        const int start = static_cast<int>(m);
        const int side = static_cast<int>(2 * r);
        painter.drawEllipse(QRectF(start, start, side, side));
        const int lo = static_cast<int>(m);
        const int hi = static_cast<int>(size - m);
        painter.drawLine(QPointF(lo, c), QPointF(hi, c));
        painter.drawLine(QPointF(c, lo), QPointF(c, hi));
        for (const double sign : {1.0, -1.0}) {
            QPainterPath curve(QPointF(c + sign * 0.35 * r, c - r));
            curve.cubicTo(QPointF(c + sign * 0.77 * r, c - 0.5 * r),
                          QPointF(c + sign * 0.77 * r, c + 0.5 * r), QPointF(c + sign * 0.35 * r, c + r));
            painter.drawPath(curve);
        }
    } else if (name == QLatin1String("sort")) {
        line(4, 6, 20, 6);
        line(5, 11, 19, 11);
        line(7, 16, 17, 16);
    } else if (name == QLatin1String("settings")) {
        QPolygonF star;
        for (int i = 0; i < 16; ++i) {
            const double angle = i * M_PI / 8 - M_PI / 2;
            const double radius = (i % 2 == 0 ? 8 : 5) * s;
            star << QPointF(12 * s + radius * std::cos(angle), 12 * s + radius * std::sin(angle));
        }
        painter.drawPolygon(star);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(10 * s, 10 * s, 4 * s, 4 * s));
    } else if (name == QLatin1String("minimize")) {
        pen.setWidthF(2.0);
        painter.setPen(pen);
        line(5, 12, 19, 12);
    } else if (name == QLatin1String("close")) {
        line(6, 6, 18, 18);
        line(18, 6, 6, 18);
    }
    painter.end();
    return pixmap;
}

}  // namespace

// The toolbar's outline icons, drawn at any size from the 24 px design: a 1.5 px pen with Qt's
// default square caps and bevel joins. Drawn for each scale a screen may have (and the one the
// program runs at), so that they stay sharp on high-density screens instead of being enlarged.
QIcon toolbar_icon(const QString& name, int size, const QColor& color)
{
    QIcon icon;
    QList<qreal> scales = {1.0, 2.0, 3.0};
    const qreal own = qApp ? qApp->devicePixelRatio() : 1.0;
    if (!scales.contains(own))
        scales.append(own);
    for (const qreal scale : scales)
        icon.addPixmap(draw_icon(name, size, color, scale));
    return icon;
}

}  // namespace nimbrel
