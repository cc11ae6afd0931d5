#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"

// The library store: the category list, the prompt records and the settings map, held whole in
// memory, read from data.json once at construction and rewritten whole after every change.
// Strings are UTF-8. Only the interface thread uses it.
class DataManager {
public:
    using Json = nlohmann::ordered_json;
    using Tags = std::optional<std::vector<std::string>>;

    // Loads `data_file` at once. `clock` gives creation times (seconds since the epoch).
    explicit DataManager(std::string data_file, nimbrel::Clock clock = nimbrel::system_time);

    // The three fields, read directly (and changed in place, followed by save()) by the panel
    // and the dialogs.
    std::vector<std::string> categories;
    std::vector<Json> prompts;  // records: ordered string-keyed maps
    Json settings;              // ordered map

    void load();
    // Rewrites the whole data file atomically. Throws nimbrel::Error when it cannot; the
    // in-memory state is untouched either way.
    void save();

    Json& add_prompt(const std::string& name, const std::string& category,
                     const std::string& content, const Tags& tags = std::nullopt);
    bool edit_prompt(const std::string& pid, const std::string& name, const std::string& category,
                     const std::string& content, const Tags& tags = std::nullopt);
    void delete_prompt(const std::string& pid);
    std::int64_t increment_use(const std::string& pid);
    bool add_category(const std::string& name);
    bool delete_category(const std::string& name);
    // Pointers to the store's own records; valid until the next change of `prompts`.
    std::vector<Json*> get_prompts(const std::optional<std::string>& category = std::nullopt,
                                   const std::string& search = std::string(),
                                   const std::string& sort_by = "newest");

    // The Markdown backup (see markdown_backup.cpp).
    void export_markdown(const std::string& path);
    int import_markdown(const std::string& path);

    const std::string& data_file() const { return _data_file; }

    static const std::vector<std::string> DEFAULT_CATEGORIES;
    static const Json& DEFAULT_AI_LINKS();

private:
    // Makes a new record and inserts it at the front of `prompts`, without saving.
    Json& _insert_new_prompt(const std::string& name, const std::string& category,
                             const std::string& content, const Tags& tags);

    // Lower-cased name, content and tags of one record, for search and the alphabetic sort.
    // Each field remembers where its source string lived, so that a record whose strings were
    // replaced is noticed; after an outside save() the sources are also checked by hash.
    struct SearchField {
        const char* data = nullptr;
        std::size_t size = 0;
        std::string lower;  // empty when lower-casing changes nothing
        bool same = true;
        std::string_view text() const { return same ? std::string_view(data, size) : lower; }
    };
    struct SearchEntry {
        std::vector<SearchField> fields;  // name, content, then each tag
        std::size_t hash = 0;
        unsigned epoch = 0;
    };

    void _load_file(bool& migrated);
    // Serialises the three fields and replaces the data file atomically.
    void _write();
    // Replaces `out` with the file's text.
    void _serialise(std::string& out) const;
    void _set_aside_unreadable();
    const SearchEntry& _search_entry(const Json& record);
    void _forget_search_entry(const Json& record);
    // Brings the corpus up to date with `prompts`.
    void _ensure_corpus();

    std::string _data_file;
    nimbrel::Clock _clock;
    // Entries of the file's prompt list that are not records; written back unchanged after them.
    std::vector<Json> _stray_prompts;
    // The data file exists but could not be loaded: it is set aside before it would be replaced.
    bool _unreadable = false;
    std::size_t _last_size = 0;
    // The text of the last save, kept so that the next one reuses memory already mapped.
    std::string _save_text;
    // Raised by every outside save(): records may have been changed in place since.
    unsigned _epoch = 0;
    std::unordered_map<const void*, SearchEntry> _search_cache;
    std::vector<std::string_view> _field_scratch;
    // Every record's lower-cased fields, one record after another, so that a search is one scan.
    // Each field ends in 0xFF, a byte that UTF-8 never uses, so no match spans two fields.
    // Record i spans [_corpus_starts[i], _corpus_starts[i + 1]).
    std::string _corpus;
    std::vector<std::size_t> _corpus_starts;
    std::vector<const void*> _corpus_records;  // the record at each place, to notice moves
    unsigned _corpus_epoch = 0;
    bool _corpus_dirty = true;
};
