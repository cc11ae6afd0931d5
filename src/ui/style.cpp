#include "ui/style.h"

namespace nimbrel {

QString menu_style()
{
    return QStringLiteral(
               "QMenu { background: %1; border: 1px solid %2; border-radius: %5px; padding: 6px; }"
               "QMenu::item { padding: 8px 24px; border-radius: 6px; font-size: 15px; color: %3;"
               " background: transparent; }"
               "QMenu::item:selected { background: %4; }"
               "QMenu::separator { height: 1px; background: %2; margin: 4px 12px; }")
        .arg(palette::bg, palette::border, palette::text, palette::accent_light)
        .arg(MENU_RADIUS);
}

QString scroll_bar_style()
{
    return QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.10); border-radius: 3px;"
        " min-height: 30px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 0.20); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none;"
        " background: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

QString primary_button_style()
{
    return QStringLiteral(
               "QPushButton { padding: 8px 22px;"
               " border-radius: 8px; font-size: 15px; font-weight: 500; color: white;"
               " background: %1; border: none; }"
               "QPushButton:hover { background: %2; }")
        .arg(palette::accent, palette::accent_hover);
}

QString secondary_button_style()
{
    return QStringLiteral(
               "QPushButton { padding: 8px 22px;"
               " border-radius: 8px; font-size: 15px; font-weight: 500; color: %1;"
               " background: white; border: 1px solid %2; }"
               "QPushButton:hover { background: %3; }")
        .arg(palette::text, palette::border, palette::accent_light);
}

QString text_field_style()
{
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox { padding: 10px 14px;"
               " border: 1px solid %1; border-radius: 8px; font-size: 15px; background: white;"
               " color: %2; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %3; }")
        .arg(palette::border, palette::text, palette::accent);
}

}  // namespace nimbrel
