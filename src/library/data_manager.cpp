/*
 * Holds the library in memory and carries each change to the data file. Loading reads the file
 * through DataFile, fills missing record fields and settings, and moves records out of the legacy
 * category, writing back at once when it did so. Each operation that changes records edits
 * _prompts, tells the SearchIndex which position changed so that its per-record data stays
 * aligned, and then calls _write. _write raises the revision, lets BackupShelf keep its copy, and
 * then either patches one use count into the last written text or rewrites the whole file.
 * get_prompts takes matches and order from the index, listing pinyin-only matches after direct
 * ones.
 */
#include "library/data_manager.h"

#include <QUuid>
#include <algorithm>
#include <unordered_set>

#include "base/exception_description.h"
#include "hotkey/hotkey_options.h"
#include "json/big_number.h"
#include "json/json.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "search/case_folding.h"

using Json = DataManager::Json;

namespace {

// A category name from older files: any list holding it is migrated on load and rewritten at once.
const char* const LEGACY_CATEGORY = "默认";

// A missing tag list gives an empty array; a longer one is cut to its first MAX_TAGS entries.
Json first_tags(const DataManager::Tags& tags)
{
    Json list = Json::array();
    if (tags)
        for (std::size_t i = 0; i < tags->size() && i < nimbrel::MAX_TAGS; ++i)
            list.push_back((*tags)[i]);
    return list;
}

// Non-string entries of a category list are kept as their JSON text rather than dropped. A
// name is kept once, where it first appears: a category is known by its name alone, so a
// repeated entry (a hand-edited file) could only confuse the sidebar and the deletion.
std::vector<std::string> category_list(Json& value)
{
    // Throwing here leaves the load failed, so the file stays marked unreadable.
    if (!value.is_array())
        throw nimbrel::Error("The category list is not a list");
    std::vector<std::string> list;
    list.reserve(value.size());
    std::unordered_set<std::string> seen;
    for (Json& entry : value) {
        // String entries are moved out, not copied: the parsed document is not used again after
        // loading.
        std::string name = entry.is_string() ? std::move(entry.get_ref<std::string&>())
                                             : nimbrel::json_text(entry);
        // Only the first occurrence survives, so ["a","b","a"] gives ["a","b"].
        if (seen.insert(name).second)
            list.push_back(std::move(name));
    }
    return list;
}

// "custom" is accepted besides the fixed hotkey options.
bool is_hotkey_id(const std::string& id)
{
    return id == "custom" || find_hotkey_option(id);
}

}  // namespace

const std::vector<std::string> DataManager::DEFAULT_CATEGORIES = {"编程", "写作", "生活", "常用"};

// Built once, on first call, and shared by every caller.
const Json& DataManager::DEFAULT_AI_LINKS()
{
    static const Json links = nimbrel::links_json(nimbrel::DEFAULT_AI_LINKS);
    return links;
}

// Moving data_file, clock and sync_folder into _backups is sound only because _file and _clock are
// declared, and so initialised, before it.
DataManager::DataManager(std::string data_file, nimbrel::Clock clock,
                         nimbrel::DataFile::SyncFolder sync_folder)
    : categories(DEFAULT_CATEGORIES), settings(nimbrel::default_settings()),
      _file(data_file, clock, sync_folder), _clock(clock),
      _backups(std::move(data_file), std::move(clock), std::move(sync_folder))
{
    load();
}

void DataManager::load()
{
    // Raised even when there is no file, so views built before a reload are out of date.
    ++_revision;
    if (!_file.exists())
        return;
    // Any failure leaves the defaults (or what was read before it) in place, silently; the file
    // is then kept aside before the first save would replace it.
    bool migrated = false;
    // Set before reading, so that any throw below leaves the flag on and the first write sets the
    // file aside.
    _file.set_unreadable(true);
    try {
        _load_file(migrated);
    } catch (...) {
        // The records may already have been replaced when a later step threw, so the index is
        // dropped rather than trusted.
        _index.reset();
        return;
    }
    _file.set_unreadable(false);
    _index.reset();
    if (migrated) {
        try {
            // A failed migration write is ignored; the library in memory is already migrated.
            _write();
        } catch (...) {  // the next change saves again
        }
    }
}

void DataManager::_load_file(bool& migrated)
{
    Json data = _file.read();
    if (!data.is_object())
        throw nimbrel::Error("The data file does not hold an object");

    const auto found_categories = data.find("categories");
    // A file without a category list gets the default categories.
    categories = found_categories != data.end() ? category_list(*found_categories)
                                                : DEFAULT_CATEGORIES;

    std::vector<Json> records;
    std::vector<Json> strays;
    const auto found_prompts = data.find("prompts");
    if (found_prompts != data.end()) {
        if (!found_prompts->is_array())
            throw nimbrel::Error("The prompt list is not a list");
        records.reserve(found_prompts->size());
        for (Json& record : *found_prompts) {
            if (!record.is_object()) {
                // Non-object entries are kept apart and written back after the records unchanged.
                strays.push_back(std::move(record));
                continue;
            }
            // Missing fields get defaults; a missing creation time becomes the time of this load.
            if (!record.contains("tags"))
                record["tags"] = Json::array();
            if (!record.contains("use_count"))
                record["use_count"] = 0;
            if (!record.contains("created_at"))
                record["created_at"] = _clock();
            records.push_back(std::move(record));
        }
    }
    _prompts = std::move(records);
    _stray_prompts = std::move(strays);

    Json loaded = Json::object();
    const auto found_settings = data.find("settings");
    if (found_settings != data.end()) {
        if (!found_settings->is_object())
            throw nimbrel::Error("The settings are not a map");
        loaded = std::move(*found_settings);
    }
    const Json defaults = nimbrel::default_settings();
    // Only absent keys are filled; keys the defaults do not know are kept as they are.
    for (const auto& [key, value] : defaults.items())
        if (!loaded.contains(key))
            loaded[key] = value;
    // An absent, non-string or unknown hotkey id is replaced by DEFAULT_HOTKEY.
    Json& hotkey = loaded["hotkey"];
    if (!hotkey.is_string() || !is_hotkey_id(hotkey.get_ref<const std::string&>()))
        hotkey = DEFAULT_HOTKEY;
    settings = std::move(loaded);

    migrated = std::find(categories.begin(), categories.end(), LEGACY_CATEGORY) != categories.end();
    if (migrated) {
        categories.erase(std::remove(categories.begin(), categories.end(), LEGACY_CATEGORY),
                         categories.end());
        // A list that held only the legacy name becomes the default categories, and its records go
        // to the first of those.
        if (categories.empty())
            categories = DEFAULT_CATEGORIES;
        for (Json& record : _prompts)
            if (nimbrel::PromptRecord(record).in_category(LEGACY_CATEGORY))
                record["category"] = categories.front();
    }
}

void DataManager::save()
{
    _write();
}

// Every write goes through here, so the revision rises even when the write then throws.
void DataManager::_write(std::optional<std::size_t> count_changed_at)
{
    // Every change of the library reaches the file through here, saved or not.
    ++_revision;
    // A file that could not be loaded is kept aside by the write itself, not copied.
    _backups.before_save(_backup_keep(), !_file.unreadable());
    // When only one use count changed, it is put into the last written text rather than the
    // library serialised again.
    if (count_changed_at
        && _file.write_use_count(*count_changed_at, _prompts[*count_changed_at]["use_count"], categories, settings))
        return;
    _file.write(categories, _prompts, _stray_prompts, settings);
}

int DataManager::_backup_keep() const
{
    // How many automatic copies to keep, read from the current settings.
    return nimbrel::Settings(settings).backup_keep();
}

void DataManager::_keep_copy(nimbrel::BackupShelf::Reason reason)
{
    // An unreadable file is not copied here; the write itself sets it aside.
    if (!_file.unreadable())
        _backups.keep_copy(reason, _backup_keep());
}

void DataManager::restore_backup(const std::string& copy_path)
{
    _backups.restore(copy_path, _backup_keep());
    // Reloading resets the index and raises the revision for the restored library.
    load();
}

Json& DataManager::_insert_new_prompt(const std::string& name, const std::string& category,
                                      const std::string& content, const Tags& tags)
{
    Json record = Json::object();
    // With Id128 the UUID text is 32 hex digits without braces or dashes, so the id is its first
    // 12 of them.
    record["id"] = QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
    record["name"] = name;
    record["category"] = category;
    record["content"] = content;
    record["tags"] = first_tags(tags);
    record["use_count"] = 0;
    record["created_at"] = _clock();
    _prompts.insert(_prompts.begin(), std::move(record));
    // Inserting at the front shifts every position, so the count places noted by the last write no
    // longer hold.
    _file.forget_text();
    return _prompts.front();
}

const Json& DataManager::add_prompt(const std::string& name, const std::string& category,
                                    const std::string& content, const Tags& tags)
{
    const Json& record = _insert_new_prompt(name, category, content, tags);
    // The index learns of the new record at position 0, its place after the front insertion.
    _index.inserted(_prompts, 0);
    _write();
    return record;
}

bool DataManager::edit_prompt(const std::string& pid, const std::string& name,
                              const std::string& category, const std::string& content,
                              const Tags& tags)
{
    const std::size_t at = _position(pid);
    // An unknown id changes and writes nothing.
    if (at == _prompts.size())
        return false;
    Json& record = _prompts[at];
    record["name"] = name;
    record["category"] = category;
    record["content"] = content;
    record["tags"] = first_tags(tags);
    _index.changed(_prompts, at);
    _write();
    return true;
}

bool DataManager::set_prompt_content(const std::string& pid, const std::string& content)
{
    const std::size_t at = _position(pid);
    if (at == _prompts.size())
        return false;
    _prompts[at]["content"] = content;
    _index.changed(_prompts, at);
    _write();
    return true;
}

void DataManager::delete_prompt(const std::string& pid)
{
    // Walks backwards so each erase leaves the positions still to be checked valid; every record
    // with the id is removed, not only the first.
    for (std::size_t at = _prompts.size(); at-- > 0;) {
        if (nimbrel::PromptRecord(_prompts[at]).has_id(pid)) {
            _prompts.erase(_prompts.begin() + static_cast<std::ptrdiff_t>(at));
            _index.erased(at);
        }
    }
    // Writes even when no record matched.
    _write();
}

std::int64_t DataManager::increment_use(const std::string& pid)
{
    const std::size_t at = _position(pid);
    // An unknown id answers 0 and writes nothing.
    if (at == _prompts.size())
        return 0;
    Json& count = _prompts[at]["use_count"];
    count = nimbrel::plus_one(count);
    _index.count_changed(_prompts, at);
    // Only this record's use count changed, so the write may patch that number into the last text.
    _write(at);
    return nimbrel::clamped_int64(count);
}

std::size_t DataManager::_position(const std::string& pid) const
{
    const auto it = std::find_if(_prompts.begin(), _prompts.end(), [&](const Json& record) {
        return nimbrel::PromptRecord(record).has_id(pid);
    });
    return static_cast<std::size_t>(it - _prompts.begin());
}

bool DataManager::add_category(const std::string& name)
{
    // Empty or existing names are refused without a write.
    if (name.empty() || std::find(categories.begin(), categories.end(), name) != categories.end())
        return false;
    categories.push_back(name);
    _write();
    return true;
}

bool DataManager::delete_category(const std::string& name)
{
    // The last category cannot be deleted: its records would have nowhere to go.
    if (categories.size() <= 1
        || std::find(categories.begin(), categories.end(), name) == categories.end())
        return false;
    std::vector<std::string> remaining;
    for (const std::string& category : categories)
        if (category != name)
            remaining.push_back(category);
    // Only that name was in the list (repeated by an in-place change): nothing to fall back to.
    if (remaining.empty())
        return false;
    // The copy is kept before any record is moved.
    _keep_copy(nimbrel::BackupShelf::Reason::BeforeDelete);
    for (Json& record : _prompts)
        if (nimbrel::PromptRecord(record).in_category(name))
            record["category"] = remaining.front();
    categories = std::move(remaining);
    _write();
    return true;
}

DataManager::RenameResult DataManager::rename_category(const std::string& old_name,
                                                      const std::string& new_name)
{
    const auto has = [this](const std::string& name) {
        return std::find(categories.begin(), categories.end(), name) != categories.end();
    };
    if (new_name.empty() || new_name == old_name)
        return RenameResult::Unchanged;
    if (has(new_name))
        return RenameResult::Taken;
    const auto entry = std::find(categories.begin(), categories.end(), old_name);
    if (entry == categories.end())
        return RenameResult::Unchanged;
    *entry = new_name;
    // Raised here because no write follows; the caller saves afterwards.
    ++_revision;
    for (Json& record : _prompts)
        if (nimbrel::PromptRecord(record).in_category(old_name))
            record["category"] = new_name;
    return RenameResult::Renamed;
}

std::vector<const Json*> DataManager::get_prompts(const std::optional<std::string>& category,
                                            const std::string& search, const std::string& sort_by)
{
    // An empty category name lists every category.
    const bool by_category = category && !category->empty();
    // The search is lowercased before matching the index.
    const std::string needle = search.empty() ? std::string() : nimbrel::lower_utf8(search);
    const std::vector<char> matched =
        needle.empty() ? std::vector<char>() : _index.matches(_prompts, needle);
    // Prompts that spell the search in pinyin come after those that contain it.
    const std::vector<char> by_pinyin = !needle.empty() && nimbrel::Settings(settings).pinyin_search()
                                            ? _index.pinyin_matches(_prompts, needle, matched)
                                            : std::vector<char>();
    // Marks of the records listed: those that contain the search, and those that spell it.
    std::vector<char> found(_prompts.size(), 0);
    std::vector<char> found_by_pinyin;
    for (std::size_t i = 0; i < _prompts.size(); ++i) {
        const Json& record = _prompts[i];
        const bool spelled = !by_pinyin.empty() && by_pinyin[i];
        // A record is listed only when it contains the search or spells it in pinyin.
        if (!record.is_object() || (!needle.empty() && !matched[i] && !spelled))
            continue;
        if (by_category && !nimbrel::PromptRecord(record).in_category(*category))
            continue;
        // The pinyin list is made only when such a record passes the category filter, so its sort
        // runs only then.
        if (spelled && found_by_pinyin.empty())
            found_by_pinyin.assign(_prompts.size(), 0);
        (spelled ? found_by_pinyin : found)[i] = 1;
    }

    std::vector<const Json*> result;
    _sort_into(found, sort_by, result);
    if (!found_by_pinyin.empty())
        _sort_into(found_by_pinyin, sort_by, result);
    return result;
}

void DataManager::_sort_into(const std::vector<char>& found, const std::string& sort_by,
                             std::vector<const Json*>& result)
{
    using nimbrel::SortBy;
    // Any other sort name falls back to newest first.
    const SortBy by = sort_by == "alpha"       ? SortBy::Alpha
                      : sort_by == "frequency" ? SortBy::Frequency
                                               : SortBy::Newest;
    _index.sorted(by, _prompts, found, result);
}
