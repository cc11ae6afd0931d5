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
    // The lock that lets one copy run at a time: beside data.json, or in the temporary folder
    // when no place for the library can be written.
    QString LOCK_FILE;
    // The second home of error.log and data.json, for when APP_DIR cannot take them.
    QString fallback_dir;
    // Where error.log and data.json live when APP_DIR cannot take them (empty otherwise), and
    // why they moved, for the log (empty for an installed program, whose files always live
    // there).
    QString relocated_to;
    QString relocation_reason;
    // The program was installed by a package (bin/nimbrel beside share/applications/nimbrel.desktop):
    // its files belong in the per-user folder from the first start.
    bool installed = false;
    // Neither APP_DIR nor the fallback can take the files: the library is read from where it
    // is, and no change can be saved.
    bool nowhere_writable = false;
};

// The paths for a program in `app_dir`. When that directory cannot take error.log and
// data.json (the program was installed read-only, or one of the two files cannot be written),
// or the program was installed by a package, both go to `fallback_dir` instead, which is made when missing. When that fails too, the
// newer data.json of the two places is read and nothing can be written.
AppPaths compute_app_paths(const QString& app_dir, const QString& fallback_dir);

// Set-up: finds the program's directory, computes the paths, opens the log (in the fallback
// place when the program's directory cannot take it; the log then says so once) and remembers
// the result for app_paths(). Moves no file: that waits for the lock (settle_library).
const AppPaths& setup_app_paths();

// The paths computed by setup_app_paths().
const AppPaths& app_paths();

}  // namespace nimbrel
