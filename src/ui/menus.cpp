#include "ui/menus.h"

#include <QMenu>

#include "ui/style.h"
#include "ui/translucency.h"

namespace nimbrel {

void apply_menu_look(QMenu& menu)
{
    menu.setWindowFlags(menu.windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.setStyleSheet(menu_style());
    // Without a compositor the corners outside the rounding would show black: cut them away.
    static const char shaped[] = "nimbrel_menu_shaped";
    if (!menu.property(shaped).toBool()) {
        menu.setProperty(shaped, true);
        shape_to_card_without_compositor(&menu, &menu, MENU_RADIUS, QColor(palette::bg));
    }
}

QAction* exec_menu(QMenu& menu, const QPoint& at)
{
    apply_menu_look(menu);
    return menu.exec(at);
}

}  // namespace nimbrel
