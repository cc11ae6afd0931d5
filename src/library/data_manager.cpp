#include "library/data_manager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <functional>

#include "base/exception_description.h"
#include "hotkey/hotkey_options.h"
#include "library/big_number.h"
#include "library/json_reader.h"
#include "library/json_writer.h"
#include "library/prompt_record.h"
#include "library/search_text.h"
#include "library/settings.h"

using Json = DataManager::Json;

namespace {

const char* const LEGACY_CATEGORY = "默认";

Json first_tags(const DataManager::Tags& tags)
{
    Json list = Json::array();
    if (tags)
        for (std::size_t i = 0; i < tags->size() && i < nimbrel::MAX_TAGS; ++i)
            list.push_back((*tags)[i]);
    return list;
}

// Non-string entries of a category list are kept as their JSON text rather than dropped.
std::vector<std::string> category_list(Json& value)
{
    if (!value.is_array())
        throw nimbrel::Error("The category list is not a list");
    std::vector<std::string> list;
    list.reserve(value.size());
    for (Json& entry : value)
        list.push_back(entry.is_string() ? std::move(entry.get_ref<std::string&>())
                                         : nimbrel::json_text(entry));
    return list;
}

// A number's value for sorting; a missing one counts as 0.
long double sort_key(const Json& record, const char* key)
{
    const auto it = record.find(key);
    return it == record.end() ? 0 : nimbrel::number_for_sort(*it);
}

bool is_hotkey_id(const std::string& id)
{
    return id == "custom" || find_hotkey_option(id);
}

const void* identity(const Json& record)
{
    return record.is_object() ? &record.get_ref<const Json::object_t&>() : nullptr;
}

std::size_t hash_fields(const std::vector<std::string_view>& fields)
{
    std::size_t hash = fields.size();
    for (const std::string_view field : fields)
        hash = hash * 1000003u ^ std::hash<std::string_view>()(field);
    return hash;
}

void gather_fields(const Json& record, std::vector<std::string_view>& fields)
{
    const nimbrel::PromptRecord view(record);
    fields.clear();
    fields.push_back(view.name());
    fields.push_back(view.content());
    for (const std::string_view tag : view.tags())
        fields.push_back(tag);
}

}  // namespace

const std::vector<std::string> DataManager::DEFAULT_CATEGORIES = {"编程", "写作", "生活", "常用"};

const Json& DataManager::DEFAULT_AI_LINKS()
{
    static const Json links = nimbrel::links_json(nimbrel::DEFAULT_AI_LINKS);
    return links;
}

DataManager::DataManager(std::string data_file, nimbrel::Clock clock)
    : categories(DEFAULT_CATEGORIES), settings(nimbrel::default_settings()),
      _data_file(std::move(data_file)), _clock(std::move(clock))
{
    load();
}

void DataManager::load()
{
    if (!QFileInfo::exists(QString::fromStdString(_data_file)))
        return;
    // Any failure leaves the defaults (or what was read before it) in place, silently; the file
    // is then kept aside before the first save would replace it.
    bool migrated = false;
    _unreadable = true;
    try {
        _load_file(migrated);
    } catch (...) {
        return;
    }
    _unreadable = false;
    if (migrated) {
        try {
            _write();
        } catch (...) {  // the next change saves again
        }
    }
}

void DataManager::_load_file(bool& migrated)
{
    QFile file(QString::fromStdString(_data_file));
    if (!file.open(QIODevice::ReadOnly))
        throw nimbrel::Error("Cannot open " + _data_file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw nimbrel::Error("Cannot read " + _data_file);
    _last_size = static_cast<std::size_t>(bytes.size());
    Json data = nimbrel::parse_json(std::string_view(bytes.constData(), _last_size));
    if (!data.is_object())
        throw nimbrel::Error("The data file does not hold an object");

    const auto found_categories = data.find("categories");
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
                strays.push_back(std::move(record));
                continue;
            }
            if (!record.contains("tags"))
                record["tags"] = Json::array();
            if (!record.contains("use_count"))
                record["use_count"] = 0;
            if (!record.contains("created_at"))
                record["created_at"] = _clock();
            records.push_back(std::move(record));
        }
    }
    prompts = std::move(records);
    _stray_prompts = std::move(strays);

    Json loaded = Json::object();
    const auto found_settings = data.find("settings");
    if (found_settings != data.end()) {
        if (!found_settings->is_object())
            throw nimbrel::Error("The settings are not a map");
        loaded = std::move(*found_settings);
    }
    const Json defaults = nimbrel::default_settings();
    for (const auto& [key, value] : defaults.items())
        if (!loaded.contains(key))
            loaded[key] = value;
    Json& hotkey = loaded["hotkey"];
    if (!hotkey.is_string() || !is_hotkey_id(hotkey.get_ref<const std::string&>()))
        hotkey = DEFAULT_HOTKEY;
    settings = std::move(loaded);

    migrated = std::find(categories.begin(), categories.end(), LEGACY_CATEGORY) != categories.end();
    if (migrated) {
        categories.erase(std::remove(categories.begin(), categories.end(), LEGACY_CATEGORY),
                         categories.end());
        if (categories.empty())
            categories = DEFAULT_CATEGORIES;
        for (Json& record : prompts)
            if (nimbrel::PromptRecord(record).in_category(LEGACY_CATEGORY))
                record["category"] = categories.front();
    }
}

void DataManager::save()
{
    ++_epoch;
    _write();
}

void DataManager::_serialise(std::string& out) const
{
    using nimbrel::append_json_line_break;
    out.clear();
    out.reserve(_last_size + _last_size / 8 + 4096);
    out += '{';
    append_json_line_break(out, 1);
    out += "\"categories\": ";
    if (categories.empty()) {
        out += "[]";
    } else {
        out += '[';
        for (std::size_t i = 0; i < categories.size(); ++i) {
            if (i)
                out += ',';
            append_json_line_break(out, 2);
            nimbrel::append_json_string(out, categories[i]);
        }
        append_json_line_break(out, 1);
        out += ']';
    }
    out += ',';
    append_json_line_break(out, 1);
    out += "\"prompts\": ";
    if (prompts.empty() && _stray_prompts.empty()) {
        out += "[]";
    } else {
        out += '[';
        bool first = true;
        for (const auto* list : {&prompts, &_stray_prompts}) {
            for (const Json& record : *list) {
                if (!first)
                    out += ',';
                first = false;
                append_json_line_break(out, 2);
                nimbrel::append_json(out, record, 2);
            }
        }
        append_json_line_break(out, 1);
        out += ']';
    }
    out += ',';
    append_json_line_break(out, 1);
    out += "\"settings\": ";
    nimbrel::append_json(out, settings, 1);
    append_json_line_break(out, 0);
    out += '}';
}

void DataManager::_write()
{
    _serialise(_save_text);
    const std::string& text = _save_text;
    if (_unreadable)
        _set_aside_unreadable();
    const QString path = QString::fromStdString(_data_file);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw nimbrel::Error("Cannot write " + _data_file + ": " + file.errorString().toStdString());
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.commit())
        throw nimbrel::Error("Cannot write " + _data_file + ": " + file.errorString().toStdString());
    _last_size = text.size();
}

void DataManager::_set_aside_unreadable()
{
    const QString path = QString::fromStdString(_data_file);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        _unreadable = false;  // gone meanwhile: nothing left to keep
        return;
    }
    const auto when = QDateTime::fromMSecsSinceEpoch(std::llround(_clock() * 1000));
    const QString base = path + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        throw nimbrel::Error("Cannot keep the unreadable " + _data_file + " as "
                             + target.toStdString() + "; it was not replaced");
    _unreadable = false;
}

Json& DataManager::_insert_new_prompt(const std::string& name, const std::string& category,
                                      const std::string& content, const Tags& tags)
{
    Json record = Json::object();
    record["id"] = QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
    record["name"] = name;
    record["category"] = category;
    record["content"] = content;
    record["tags"] = first_tags(tags);
    record["use_count"] = 0;
    record["created_at"] = _clock();
    prompts.insert(prompts.begin(), std::move(record));
    _corpus_dirty = true;
    return prompts.front();
}

Json& DataManager::add_prompt(const std::string& name, const std::string& category,
                              const std::string& content, const Tags& tags)
{
    Json& record = _insert_new_prompt(name, category, content, tags);
    _write();
    return record;
}

bool DataManager::edit_prompt(const std::string& pid, const std::string& name,
                              const std::string& category, const std::string& content,
                              const Tags& tags)
{
    for (Json& record : prompts) {
        if (!nimbrel::PromptRecord(record).has_id(pid))
            continue;
        _forget_search_entry(record);
        record["name"] = name;
        record["category"] = category;
        record["content"] = content;
        record["tags"] = first_tags(tags);
        _write();
        return true;
    }
    return false;
}

void DataManager::delete_prompt(const std::string& pid)
{
    const auto removed = std::remove_if(prompts.begin(), prompts.end(), [&](const Json& record) {
        if (!nimbrel::PromptRecord(record).has_id(pid))
            return false;
        _forget_search_entry(record);
        return true;
    });
    prompts.erase(removed, prompts.end());
    _write();
}

std::int64_t DataManager::increment_use(const std::string& pid)
{
    for (Json& record : prompts) {
        if (!nimbrel::PromptRecord(record).has_id(pid))
            continue;
        Json& count = record["use_count"];
        count = nimbrel::plus_one(count);
        _write();
        return nimbrel::clamped_int64(count);
    }
    return 0;
}

bool DataManager::add_category(const std::string& name)
{
    if (name.empty() || std::find(categories.begin(), categories.end(), name) != categories.end())
        return false;
    categories.push_back(name);
    _write();
    return true;
}

bool DataManager::delete_category(const std::string& name)
{
    if (categories.size() <= 1
        || std::find(categories.begin(), categories.end(), name) == categories.end())
        return false;
    std::vector<std::string> remaining;
    for (const std::string& category : categories)
        if (category != name)
            remaining.push_back(category);
    for (Json& record : prompts)
        if (nimbrel::PromptRecord(record).in_category(name))
            record["category"] = remaining.front();
    categories = std::move(remaining);
    _write();
    return true;
}

const DataManager::SearchEntry& DataManager::_search_entry(const Json& record)
{
    gather_fields(record, _field_scratch);
    SearchEntry& entry = _search_cache[identity(record)];
    bool valid = entry.fields.size() == _field_scratch.size();
    for (std::size_t i = 0; valid && i < _field_scratch.size(); ++i)
        valid = entry.fields[i].data == _field_scratch[i].data()
                && entry.fields[i].size == _field_scratch[i].size();
    if (valid && entry.epoch == _epoch)
        return entry;
    const std::size_t hash = hash_fields(_field_scratch);
    if (!valid || hash != entry.hash) {
        entry.fields.resize(_field_scratch.size());
        for (std::size_t i = 0; i < _field_scratch.size(); ++i) {
            SearchField& field = entry.fields[i];
            field.data = _field_scratch[i].data();
            field.size = _field_scratch[i].size();
            field.lower = nimbrel::lower_utf8(_field_scratch[i]);
            field.same = field.lower == _field_scratch[i];
            if (field.same)
                std::string().swap(field.lower);
        }
        entry.hash = hash;
    }
    entry.epoch = _epoch;
    return entry;
}

void DataManager::_forget_search_entry(const Json& record)
{
    _search_cache.erase(identity(record));
    _corpus_dirty = true;
}

void DataManager::_ensure_corpus()
{
    bool valid = !_corpus_dirty && _corpus_epoch == _epoch && _corpus_records.size() == prompts.size();
    for (std::size_t i = 0; valid && i < prompts.size(); ++i)
        valid = identity(prompts[i]) == _corpus_records[i];
    if (valid)
        return;
    _corpus.clear();
    _corpus_starts.clear();
    _corpus_records.clear();
    for (const Json& record : prompts) {
        _corpus_records.push_back(identity(record));
        _corpus_starts.push_back(_corpus.size());
        if (!record.is_object())
            continue;
        const SearchEntry& entry = _search_entry(record);
        for (const SearchField& field : entry.fields) {
            _corpus += field.text();
            _corpus += '\xFF';
        }
    }
    _corpus_starts.push_back(_corpus.size());
    _corpus_epoch = _epoch;
    _corpus_dirty = false;
    if (_search_cache.size() > prompts.size() + 64) {
        // Drop the entries of records that are gone.
        std::unordered_map<const void*, SearchEntry> kept;
        for (const void* record : _corpus_records) {
            const auto it = _search_cache.find(record);
            if (it != _search_cache.end())
                kept.insert(std::move(*it));
        }
        _search_cache = std::move(kept);
    }
}

std::vector<Json*> DataManager::get_prompts(const std::optional<std::string>& category,
                                            const std::string& search, const std::string& sort_by)
{
    const bool by_category = category && !category->empty();
    const std::string needle = search.empty() ? std::string() : nimbrel::lower_utf8(search);
    const bool alpha = sort_by == "alpha";
    if (!needle.empty() || alpha)
        _ensure_corpus();

    std::vector<char> matched;
    if (!needle.empty()) {
        // One scan over all records; after a match the rest of its record is skipped.
        matched.assign(prompts.size(), 0);
        const nimbrel::Needle prepared = nimbrel::prepare_needle(needle);
        std::size_t record = 0;
        for (std::size_t at = nimbrel::find_text(_corpus, prepared, 0); at != std::string::npos;
             at = nimbrel::find_text(_corpus, prepared, _corpus_starts[record + 1])) {
            while (_corpus_starts[record + 1] <= at)
                ++record;
            matched[record] = 1;
        }
    }
    std::vector<std::size_t> found;
    found.reserve(prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        const Json& record = prompts[i];
        if (!record.is_object() || (!needle.empty() && !matched[i]))
            continue;
        if (by_category && !nimbrel::PromptRecord(record).in_category(*category))
            continue;
        found.push_back(i);
    }

    std::vector<Json*> result;
    result.reserve(found.size());
    if (alpha) {
        std::vector<std::pair<std::string_view, std::size_t>> keyed;
        keyed.reserve(found.size());
        for (const std::size_t i : found) {
            const std::string_view text(_corpus.data() + _corpus_starts[i],
                                        _corpus_starts[i + 1] - _corpus_starts[i]);
            keyed.emplace_back(text.substr(0, text.find('\xFF')), i);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : keyed)
            result.push_back(&prompts[entry.second]);
        return result;
    }
    const char* key = sort_by == "frequency" ? "use_count" : "created_at";
    std::vector<std::pair<long double, std::size_t>> keyed;
    keyed.reserve(found.size());
    for (const std::size_t i : found)
        keyed.emplace_back(sort_key(prompts[i], key), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : keyed)
        result.push_back(&prompts[entry.second]);
    return result;
}
