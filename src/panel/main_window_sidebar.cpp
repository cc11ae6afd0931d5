#include "panel/main_window.h"

// Scaffolding until the sidebar lands.
void MainWindow::_build_sidebar() {}
void MainWindow::_snap_highlight() {}
void MainWindow::_switch_cat(const std::optional<QString>&) {}
void MainWindow::_drop_category(int) {}
void MainWindow::_cat_ctx(const QString&, const QPoint&) {}
void MainWindow::_rename_category(const QString&) {}
void MainWindow::_add_category() {}
