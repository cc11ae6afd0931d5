#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "library/data_file.h"

namespace nimbrel {

// One automatic copy of the data file in the backups folder.
struct BackupCopy {
    std::string path;
    double time = 0;               // when it was made, seconds since the epoch
    std::size_t prompt_count = 0;  // records in its prompt list
};

// The automatic copies of data.json, kept in a folder "backups" beside it:
// - one copy a day, taken at the day's first save from the file as it was before that save
//   (a day that already holds a copy of any kind needs no other);
// - one before each Markdown import, before a category is deleted and before a restore;
// - only the newest `keep` stay, the oldest beyond them are removed.
// A copy is named data-YYYYMMDD-hhmmss-<why>.json after the local time it was taken (the
// second and later copies of one second end in "-2", "-3" ..., which orders them) and is
// written atomically. Copies never stop a save:
// a failed copy is logged and the caller goes on.
class BackupShelf {
public:
    enum class Reason { Daily, BeforeImport, BeforeDelete, BeforeRestore };

    BackupShelf(std::string data_file, Clock clock, DataFile::SyncFolder sync_folder);

    const std::string& folder() const { return _folder; }

    // Before a save: the day's copy, unless one of today is already there. A file that could not
    // be loaded is not copied (the save keeps it aside itself), and the day counts as begun.
    void before_save(int keep, bool file_loaded);
    // A copy of the data file now; its path, or empty when there is no file or it failed (logged).
    std::string keep_copy(Reason reason, int keep);
    // The copies that can be read, newest first; unreadable files are left out.
    std::vector<BackupCopy> list() const;
    // Replaces the data file with the copy at `copy_path`, after keeping the current file as a
    // copy (so that the restore can be undone). Throws nimbrel::Error, with the data file
    // untouched, when the copy cannot be read or the current file cannot be kept.
    void restore(const std::string& copy_path, int keep);

private:
    // Makes the copy or throws nimbrel::Error.
    std::string _copy(Reason reason);
    void _trim(int keep);
    std::string _today() const;

    std::string _data_file;
    std::string _folder;
    Clock _clock;
    DataFile::SyncFolder _sync_folder;
    std::string _day_done;       // the local day (YYYYMMDD) known to hold a copy
    std::string _day_failed;     // the local day whose copy failed and was logged
};

}  // namespace nimbrel
