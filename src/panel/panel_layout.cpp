#include "panel/panel_layout.h"

#include <QScrollArea>

#include "ui/style.h"

namespace nimbrel {

QScrollArea* make_list_area(QWidget* parent, QWidget* content)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }") +
                        scroll_bar_style());
    area->viewport()->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(content);
    return area;
}

}  // namespace nimbrel
