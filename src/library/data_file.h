#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "json/json.h"

namespace nimbrel {

// Replaces the file at `path` with `bytes` atomically (a temporary file beside it renamed into
// place; nothing is synced). Throws nimbrel::SaveError naming the system's reason when it cannot;
// the file then stays as it was.
void replace_file(const std::string& path, std::string_view bytes);

// The data file, data.json: read whole, and written whole and atomically in Nimbrel's own JSON
// text form. A file that exists but could not be loaded is set aside under a dated name before
// the first write would replace it, so that it is never lost.
class DataFile {
public:
    // Syncs a folder to disk after a file was renamed into it: the system's message on failure,
    // else empty (nimbrel::sync_directory; tests make it fail).
    using SyncFolder = std::function<std::string(const std::string& folder)>;
    // Where a record's use count stands in the file: its bytes' offset and length (0: none
    // that a number can replace).
    struct CountPlace {
        std::uint64_t at = 0;
        std::size_t length = 0;
    };

    DataFile(std::string path, Clock clock, SyncFolder sync_folder);

    const std::string& path() const { return _path; }
    bool exists() const;
    // The file's value. Throws nimbrel::Error when it cannot be read or is not JSON.
    OrderedJson read();
    // Marks the file on disk as one that could not be loaded (or, with false, as loaded).
    void set_unreadable(bool unreadable) { _unreadable = unreadable; }
    bool unreadable() const { return _unreadable; }
    // Replaces the file with the object {categories, prompts, settings}; `strays` (entries of the
    // file's prompt list that are not records) follow the prompts unchanged. Throws
    // nimbrel::Error when it cannot; the file then stays as it was.
    void write(const std::vector<std::string>& categories, const std::vector<OrderedJson>& prompts,
               const std::vector<OrderedJson>& strays, const OrderedJson& settings);
    // Writes the file of the last write() again with one change: record `index`'s use count is
    // now `count`. The file is copied with that one number in place, nothing is serialised again,
    // and the bytes are exactly what write() would give. Answers false, writing nothing, when the
    // last write cannot serve (nothing written yet, the categories or settings changed since, the
    // record has no number there, the file changed on disk); throws as write().
    bool write_use_count(std::size_t index, const OrderedJson& count,
                         const std::vector<std::string>& categories, const OrderedJson& settings);
    // The records were changed without a write: the next write must serialise them.
    void forget_text() { _text_in_step = false; }

private:
    void _set_aside_unreadable();
    // A write of `size` bytes is in place: notes its size and time, syncs the folder.
    void _written(std::uint64_t size);

    std::string _path;
    Clock _clock;
    SyncFolder _sync_folder;
    bool _unreadable = false;
    std::uint64_t _last_size = 0;
    qint64 _last_modified = 0;
    // The text of a write on its way to the file, one piece at a time.
    std::string _piece;
    // Whether the file on disk is the last write (or use), as _counts describes it.
    bool _text_in_step = false;
    std::vector<CountPlace> _counts;
    std::vector<std::string> _written_categories;
    OrderedJson _written_settings;
};

}  // namespace nimbrel
