#include "panel/main_window.h"

// Scaffolding until the Markdown commands land.
void MainWindow::_import() {}
void MainWindow::_export() {}
