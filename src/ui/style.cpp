/*
 * Builds the style-sheet strings and palettes of the interface from the colours in `palette`:
 * menus, the thin vertical scroll bar, primary and secondary buttons, and text fields.
 * `make_plain_scroll_area` and `apply_selection_palette` apply such a look to a scroll area or the
 * whole application.
 */
#include "ui/style.h"

#include <QApplication>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

namespace nimbrel {

QString menu_style()
{
    // The first arg() call fills %1 to %4; the second fills the lowest place left, %5, with
    // MENU_RADIUS, the same radius apply_menu_look uses to shape a menu without a compositor.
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
    // Only the vertical bar is styled. Zero-height add-line and sub-line hide the arrow buttons,
    // and a 3 px radius on a 6 px bar rounds the handle's ends fully.
    return QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.10); border-radius: 3px;"
        " min-height: 30px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 0.20); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none;"
        " background: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

void make_plain_scroll_area(QScrollArea& area)
{
    // A resizable widget follows the viewport's width; that width is never exceeded, since the
    // horizontal bar is off.
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    area.setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Set on the bar itself: given to the area, the look never reached the bar.
    area.verticalScrollBar()->setStyleSheet(scroll_bar_style());
    // The viewport does not paint its own background, so whatever lies behind the area shows
    // through.
    area.viewport()->setAutoFillBackground(false);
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
    // QComboBox shares the field look but gets no focus rule here; ChevronComboBox sets its own.
    // %4 puts the selection colours into the shared rule.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox { padding: 10px 14px;"
               " border: 1px solid %1; border-radius: 8px; font-size: 15px; background: white;"
               " color: %2; %4 }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %3; }")
        .arg(palette::border, palette::text, palette::accent, selection_colours());
}

QString selection_colours()
{
    return QStringLiteral("selection-background-color: %1; selection-color: white;").arg(palette::accent);
}

void apply_selection_palette(QApplication& app)
{
    QPalette colours = app.palette();
    // Only Active and Inactive are set, so selections keep the accent when the window loses focus;
    // Disabled keeps the platform's colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(palette::accent));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    app.setPalette(colours);
}

}  // namespace nimbrel
