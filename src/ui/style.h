#pragma once

#include <QString>

class QApplication;
class QScrollArea;

// The palette and the looks that several windows share. Every colour of the interface is taken
// from here by name.
namespace nimbrel {
namespace palette {
inline constexpr const char* bg = "#FFFFFF";
inline constexpr const char* sidebar = "#FAFAFA";
inline constexpr const char* sidebar_active = "#111111";
inline constexpr const char* text = "#111111";
inline constexpr const char* text2 = "#6B6B6B";
inline constexpr const char* text3 = "#AAAAAA";
inline constexpr const char* border = "#E5E5E5";
inline constexpr const char* accent = "#111111";
inline constexpr const char* accent_hover = "#333333";
inline constexpr const char* accent_light = "#F5F5F5";
inline constexpr const char* card_hover = "#F8F8F8";
inline constexpr const char* toolbar_bg = "#FFFFFF";
inline constexpr const char* tag_bg = "#F0F0F0";
inline constexpr const char* tag_text = "#555555";
inline constexpr const char* overlay = "rgba(255, 255, 255, 0.94)";
}  // namespace palette

// The interface font family (the platform falls back to an installed CJK font when it lacks it).
inline constexpr const char* UI_FONT_FAMILY = "Microsoft YaHei UI";

// Tray menu, sort menu and context menus.
QString menu_style();
inline constexpr int MENU_RADIUS = 10;
// Vertical scroll bars of the sidebar, the prompt list and the settings pages.
QString scroll_bar_style();
// A frameless, transparent scroll area that resizes its content to its width, never shows a
// horizontal bar, and whose vertical bar has the look above.
void make_plain_scroll_area(QScrollArea& area);
// Dialog buttons of the card dialogs (40 high: CardDialog::make_*_button fixes the height).
QString primary_button_style();
QString secondary_button_style();
// Single-line and multi-line text fields and combo boxes of the card dialogs.
QString text_field_style();
// The colours of selected text in a field (a style sheet declaration, for a field's own rule).
QString selection_colours();
// Selected text everywhere, Qt's own dialogs included, in the palette's colours rather than the
// platform's.
void apply_selection_palette(QApplication& app);

}  // namespace nimbrel
