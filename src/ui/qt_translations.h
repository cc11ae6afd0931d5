#pragma once

class QCoreApplication;

namespace nimbrel {

// Loads Qt's own Chinese translations (qtbase_zh_CN) into the application, so that the standard
// dialogs' buttons and the fields' context menus speak the interface's language whatever the
// system's locale. Looks in Qt's translation folder, then in "translations" beside the program
// (where Qt's deployment tool puts them on Windows). Returns false, after logging it, when none was found.
bool install_qt_translations(QCoreApplication& app);

}  // namespace nimbrel
