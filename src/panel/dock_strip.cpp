#include "panel/dock_strip.h"

#include <QPainter>

#include "ui/task_bar.h"

DockStrip::DockStrip() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dock_strip"));
    // Opaque on purpose: the strip must show on desktops without a compositor too.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    nimbrel::keep_off_task_bar(this);
}

void DockStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200, 153));  // grey at 60 %
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
}
