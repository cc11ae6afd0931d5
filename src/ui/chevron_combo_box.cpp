#include "ui/chevron_combo_box.h"

#include <QPainter>
#include <QPolygonF>

#include "ui/style.h"

using namespace nimbrel;

ChevronComboBox::ChevronComboBox(QWidget* parent, bool accent_focus) : QComboBox(parent)
{
    setEditable(false);
    setCursor(Qt::PointingHandCursor);
    // The field look frames the whole box; the chevron is drawn by the box itself.
    QString style = QStringLiteral("QComboBox::drop-down { border: none; width: 32px; }"
                                   "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                                   "QComboBox QAbstractItemView { border: 1px solid %1; outline: none;"
                                   " background: white; selection-background-color: %2;"
                                   " selection-color: %3; padding: 4px; }")
                        .arg(palette::border, palette::accent_light, palette::text);
    if (accent_focus)
        style += QStringLiteral("QComboBox:focus { border: 1px solid %1; }").arg(palette::accent);
    setStyleSheet(style);
}

void ChevronComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(palette::text2), 1.5));
    const QPointF centre(width() - 20, height() / 2.0);
    painter.drawPolyline(QPolygonF({centre + QPointF(-4.5, -2.0), centre + QPointF(0, 2.5),
                                    centre + QPointF(4.5, -2.0)}));
}
