// The panel's entries for the library as a whole that start outside the panel (the tray).
#include "panel/main_window.h"

#include "panel/panel_commands.h"

void MainWindow::_restore_backup()
{
    _commands->_restore_backup();
}
