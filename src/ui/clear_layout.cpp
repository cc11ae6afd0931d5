#include "ui/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace nimbrel {

void clear_layout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden and gone from the layout at once; it stays its parent's child until it is
            // deleted. Detaching it would have every card's style resolved again on the way out,
            // half the cost of a rebuild.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            clear_layout(child);
        }
        delete item;
    }
}

}  // namespace nimbrel
