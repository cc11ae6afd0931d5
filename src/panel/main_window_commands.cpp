#include "panel/main_window.h"

#include <nlohmann/json.hpp>

// Scaffolding until the commands land.
void MainWindow::_expand_search() {}
void MainWindow::_collapse_search() {}
void MainWindow::_on_search(const QString&) {}
void MainWindow::_set_sort(const QString&) {}
void MainWindow::_ctx_menu(const QString&, const QPoint&) {}
void MainWindow::_edit_prompt_by_id(const QString&) {}
void MainWindow::_edit_prompt(const nlohmann::ordered_json&) {}
void MainWindow::_add_prompt_in_cat() {}
bool MainWindow::eventFilter(QObject* obj, QEvent* event) { return QWidget::eventFilter(obj, event); }
