#include "panel/main_window.h"

// Scaffolding until the card list lands.
void MainWindow::_build_prompts() {}
void MainWindow::_use_prompt(const QString&) {}
void MainWindow::_do_paste() {}
void MainWindow::_preview_prompt(const QString&) {}
void MainWindow::_preview_hide() {}
