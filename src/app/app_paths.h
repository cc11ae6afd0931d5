#pragma once

#include <QString>

// The files of Nimbrel, beside the program itself (not in the working directory). Computed once
// at start, before the application object exists.
namespace nimbrel {

struct AppPaths {
    QString APP_DIR;     // the directory holding the program
    QString LOG_FILE;    // error.log
    QString DATA_FILE;   // data.json
    QString _ICO_PATH;   // logo.ico, optional window icon
    QString _LOGO_PATH;  // logo.png, optional window icon and tray image
    QString _SFX_FILE;   // yx.mp3, optional thunder sound
    // Where error.log and data.json live when APP_DIR cannot take them (empty otherwise).
    QString relocated_to;
};

// The paths for a program in `app_dir`. When that directory cannot be written (the program was
// installed read-only), error.log and data.json go to `fallback_dir` instead, so that neither
// the log nor the library is lost.
AppPaths compute_app_paths(const QString& app_dir, const QString& fallback_dir);

// Set-up: finds the program's directory, computes the paths, opens the log (in the fallback
// place when the program's directory cannot be written; data.json then starts as a copy of the
// one beside the program, and the log says so once) and remembers the result for app_paths().
const AppPaths& setup_app_paths();

// The paths computed by setup_app_paths().
const AppPaths& app_paths();

}  // namespace nimbrel
