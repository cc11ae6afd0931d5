#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "platform/directory_sync.h"
#include "library/backup_shelf.h"
#include "library/data_file.h"
#include "search/search_index.h"

// The library store: the category list, the prompt records and the settings map, held whole in
// memory, read from data.json once at construction and rewritten whole after every change.
// Strings are UTF-8. Only the interface thread uses it.
class DataManager {
public:
    using Json = nlohmann::ordered_json;
    using Tags = std::optional<std::vector<std::string>>;

    // Loads `data_file` at once. `clock` gives creation times (seconds since the epoch).
    // `sync_folder` makes each save durable (tests make it fail).
    explicit DataManager(std::string data_file, nimbrel::Clock clock = nimbrel::system_time,
                         nimbrel::DataFile::SyncFolder sync_folder = nimbrel::sync_directory);

    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // The three fields, read directly by the panel and the dialogs. The records change only
    // through the operations below, which keep the search index in step with them; the category
    // list and the settings may also be changed in place, followed by save().
    std::vector<std::string> categories;
    const std::vector<Json>& prompts = _prompts;  // records: ordered string-keyed maps
    Json settings;                                // ordered map

    void load();
    // Rewrites the whole data file atomically. Throws nimbrel::Error when it cannot; the
    // in-memory state is untouched either way.
    void save();

    const Json& add_prompt(const std::string& name, const std::string& category,
                           const std::string& content, const Tags& tags = std::nullopt);
    bool edit_prompt(const std::string& pid, const std::string& name, const std::string& category,
                     const std::string& content, const Tags& tags = std::nullopt);
    // Replaces the content of the first record with that id and saves (the preview's edit);
    // false, and nothing written, when there is none.
    bool set_prompt_content(const std::string& pid, const std::string& content);
    void delete_prompt(const std::string& pid);
    std::int64_t increment_use(const std::string& pid);
    bool add_category(const std::string& name);
    bool delete_category(const std::string& name);
    enum class RenameResult { Unchanged, Taken, Renamed };
    // Renames `old_name` to `new_name` (already stripped) in place: the list entry keeps its
    // position and every prompt of the old category follows. A blank or equal name changes
    // nothing; a name already in the list is Taken and changes nothing. Does not save: the caller
    // follows the rename in its own state first and then saves.
    RenameResult rename_category(const std::string& old_name, const std::string& new_name);
    // Pointers to the store's own records; valid until the next change of the records.
    std::vector<const Json*> get_prompts(const std::optional<std::string>& category = std::nullopt,
                                         const std::string& search = std::string(),
                                         const std::string& sort_by = "newest");

    // The Markdown backup (see markdown_backup.cpp).
    void export_markdown(const std::string& path);
    int import_markdown(const std::string& path);

    const std::string& data_file() const { return _file.path(); }

    // Rises with every change of the library (each save, load or rename), whether or not the
    // file could be written: what was built from an earlier revision may be out of date.
    std::uint64_t revision() const { return _revision; }

    // The automatic copies of the data file (see backup_shelf.h): the day's first save, a Markdown
    // import and a category's deletion each keep one first.
    const std::string& backup_folder() const { return _backups.folder(); }
    std::vector<nimbrel::BackupCopy> backup_copies() const { return _backups.list(); }
    // Replaces the library with a copy, keeping the current file as a copy first, and loads it.
    // Throws nimbrel::Error, with the library unchanged, when it cannot.
    void restore_backup(const std::string& copy_path);

    static const std::vector<std::string> DEFAULT_CATEGORIES;
    static const Json& DEFAULT_AI_LINKS();

private:
    friend struct DataManagerTestAccess;  // tests only

    // Makes a new record and inserts it at the front of `prompts`, without saving.
    Json& _insert_new_prompt(const std::string& name, const std::string& category,
                             const std::string& content, const Tags& tags);
    // Where the first record with id `pid` is, or prompts.size().
    std::size_t _position(const std::string& pid) const;
    void _load_file(bool& migrated);
    // Saves the library; `count_changed_at` names the one record whose use count alone changed
    // since the last save, when that is so.
    void _write(std::optional<std::size_t> count_changed_at = std::nullopt);
    // Appends the records marked in `found` to `result` in the order `sort_by`.
    void _sort_into(const std::vector<char>& found, const std::string& sort_by,
                    std::vector<const Json*>& result);
    void _keep_copy(nimbrel::BackupShelf::Reason reason);
    int _backup_keep() const;

    std::vector<Json> _prompts;
    nimbrel::DataFile _file;
    nimbrel::Clock _clock;
    // Entries of the file's prompt list that are not records; written back unchanged after them.
    std::vector<Json> _stray_prompts;
    nimbrel::SearchIndex _index;
    nimbrel::BackupShelf _backups;
    std::uint64_t _revision = 0;
};
