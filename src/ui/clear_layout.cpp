#include "ui/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace nimbrel {

void clear_layout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            clear_layout(child);
        }
        delete item;
    }
}

}  // namespace nimbrel
