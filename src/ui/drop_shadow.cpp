#include "ui/drop_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace nimbrel {

void add_drop_shadow(QWidget* widget, double blur, int dy, int alpha)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(QColor(0, 0, 0, alpha));
    widget->setGraphicsEffect(shadow);
}

}  // namespace nimbrel
