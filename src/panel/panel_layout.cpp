#include "panel/panel_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include "ui/style.h"

namespace nimbrel {

QScrollArea* make_list_area(QWidget* parent, QWidget* content)
{
    auto* area = new QScrollArea(parent);
    make_plain_scroll_area(*area);
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(content);
    return area;
}

Rect primary_screen_rect()
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

}  // namespace nimbrel
