#include "ui/menus.h"

#include <QMenu>

#include "ui/style.h"

namespace nimbrel {

void apply_menu_look(QMenu& menu)
{
    menu.setWindowFlags(menu.windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.setStyleSheet(menu_style());
}

QAction* exec_menu(QMenu& menu, const QPoint& at)
{
    apply_menu_look(menu);
    return menu.exec(at);
}

}  // namespace nimbrel
