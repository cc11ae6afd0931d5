#include "panel/panel_layout.h"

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

}  // namespace nimbrel
