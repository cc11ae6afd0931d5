/*
 * Describes every setting in one table and reads each from a JSON map with its own fallback. A
 * SETTINGS row gives a key and a type, whether a fresh map holds it, and what a wrong-typed value
 * means. It also gives the defaults and, for numbers, a range. Settings reads through stored() and
 * falls back to the row's default, or to nothing for AsMissing rows. SettingsWriter overwrites
 * members of its map without checks, and default_settings builds a fresh map from the
 * always-present rows.
 */
#include "library/settings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "hotkey/hotkey_options.h"

namespace nimbrel {

namespace {

// Used only on rows that are not numbers, so number() never clamps to it.
constexpr double NO_RANGE = 0;

// A row holds, in order: key, type, always present, wrong-type rule, text default, flag default,
// number default, min and max.
constexpr SettingRow text_row(const char* key, const char* fallback)
{
    return {key, SettingType::Text, true, WrongType::AsDefault, fallback, false, 0, NO_RANGE, NO_RANGE};
}

constexpr SettingRow flag_row(const char* key, bool fallback)
{
    return {key, SettingType::Flag, true, WrongType::AsDefault, "", fallback, 0, NO_RANGE, NO_RANGE};
}

// A missing or non-string value reads as nullopt, and default_value gives null.
constexpr SettingRow optional_text_row(const char* key)
{
    return {key, SettingType::Text, false, WrongType::AsMissing, "", false, 0, NO_RANGE, NO_RANGE};
}

// A map that is not an object, such as null or an array, has no members.
const OrderedJson* member(const OrderedJson& map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// An unknown key is a programming error, reported by throwing std::logic_error.
const SettingRow& row_of(const char* key)
{
    const SettingRow* row = find_setting(key);
    if (!row)
        throw std::logic_error(std::string("No setting ") + key);
    return *row;
}

// A stored number as a double; integers beyond 64 bits (kept as digits) by their sign.
std::optional<double> number_value(const OrderedJson& value)
{
    if (value.is_number())
        return value.get<double>();
    // Digits too large for 64 bits become plus or minus HUGE_VAL, so number() clamps them to the
    // row's max or min; a backup_keep of 10^30 reads as 1000.
    if (is_raw_number(value))
        return raw_number_text(value).front() == '-' ? -HUGE_VAL : HUGE_VAL;
    return std::nullopt;
}

}  // namespace

bool operator==(const LinkRecord& a, const LinkRecord& b)
{
    return a.name == b.name && a.url == b.url;
}

const std::vector<LinkRecord> DEFAULT_AI_LINKS = {
    {"DeepSeek", "https://chat.deepseek.com/"},
    {"豆包", "https://www.doubao.com/chat/"},
    {"Kimi", "https://kimi.moonshot.cn/"},
};

const std::array<SettingRow, 15> SETTINGS = {{
    text_row("hotkey", DEFAULT_HOTKEY),
    {"zoom", SettingType::Number, true, WrongType::AsDefault, "", false, 1.0, ZOOM_MIN, ZOOM_MAX},
    flag_row("show_use_count", true),
    flag_row("markdown_render", true),
    flag_row("cat_click_mode", false),
    {"ai_links", SettingType::LinkList, true, WrongType::SkipBadEntries, "", false, 0, NO_RANGE, NO_RANGE},
    text_row("font_size", "default"),
    flag_row("snap_enabled", true),
    flag_row("lightning_enabled", false),
    optional_text_row("custom_hotkey_combo"),
    optional_text_row("custom_hotkey_label"),
    {"paste_keys", SettingType::TextMap, false, WrongType::SkipBadEntries, "", false, 0, NO_RANGE, NO_RANGE},
    // Written only once changed, so that files of earlier versions stay as they were.
    {"pinyin_search", SettingType::Flag, false, WrongType::AsDefault, "", true, 0, NO_RANGE, NO_RANGE},
    // How many automatic copies of data.json the backups folder keeps; written only by hand.
    {"backup_keep", SettingType::Number, false, WrongType::AsDefault, "", false, 30, 1, 1000},
    // Written once changed, like pinyin_search.
    {"templates", SettingType::Flag, false, WrongType::AsDefault, "", true, 0, NO_RANGE, NO_RANGE},
}};

const SettingRow* find_setting(std::string_view key)
{
    const auto it = std::find_if(SETTINGS.begin(), SETTINGS.end(),
                                 [key](const SettingRow& row) { return row.key == key; });
    return it == SETTINGS.end() ? nullptr : &*it;
}

OrderedJson links_json(const std::vector<LinkRecord>& links)
{
    OrderedJson list = OrderedJson::array();
    for (const LinkRecord& link : links) {
        OrderedJson entry = OrderedJson::object();
        entry["name"] = link.name;
        entry["url"] = link.url;
        list.push_back(std::move(entry));
    }
    return list;
}

OrderedJson default_value(const SettingRow& row)
{
    // AsMissing rows have no default, so null is returned for them.
    if (row.wrong_type == WrongType::AsMissing)
        return OrderedJson();
    switch (row.type) {
    case SettingType::Text: return row.text_default;
    case SettingType::Number: return row.number_default;
    case SettingType::Flag: return row.flag_default;
    case SettingType::LinkList: return links_json(DEFAULT_AI_LINKS);
    case SettingType::TextMap: return OrderedJson::object();
    }
    return OrderedJson();
}

OrderedJson default_settings()
{
    OrderedJson map = OrderedJson::object();
    // Rows with always_present false, such as pinyin_search, templates and backup_keep, are left
    // out and read through their defaults.
    for (const SettingRow& row : SETTINGS)
        if (row.always_present)
            map[row.key] = default_value(row);
    return map;
}

const OrderedJson* Settings::stored(std::string_view key) const
{
    return member(_map, key);
}

std::optional<std::string> Settings::text(const char* key) const
{
    const SettingRow& row = row_of(key);
    const OrderedJson* value = stored(key);
    if (value && value->is_string())
        return value->get<std::string>();
    // When the value is missing or not a string, AsMissing rows give nullopt and the others the
    // row's text default.
    if (row.wrong_type == WrongType::AsMissing)
        return std::nullopt;
    return std::string(row.text_default);
}

bool Settings::flag(const char* key) const
{
    const OrderedJson* value = stored(key);
    // Any non-boolean value reads as the row's flag default.
    return value && value->is_boolean() ? value->get<bool>() : row_of(key).flag_default;
}

double Settings::number(const char* key) const
{
    const SettingRow& row = row_of(key);
    const OrderedJson* value = stored(key);
    const std::optional<double> number = value ? number_value(*value) : std::nullopt;
    // NaN cannot be ordered, so clamp would not bound it; it falls back to the default, as a
    // missing zoom gives 1.0.
    if (!number || std::isnan(*number))
        return row.number_default;
    return std::clamp(*number, row.min, row.max);
}

std::string Settings::hotkey() const
{
    // The hotkey row is AsDefault, so text() never returns nullopt for it.
    return *text("hotkey");
}

double Settings::zoom() const
{
    return number("zoom");
}

int Settings::backup_keep() const
{
    // The number is already clamped to 1..1000, so the cast stays in range; a fraction truncates,
    // 2.9 giving 2.
    return static_cast<int>(number("backup_keep"));
}

bool Settings::show_use_count() const
{
    return flag("show_use_count");
}

bool Settings::markdown_render() const
{
    return flag("markdown_render");
}

bool Settings::cat_click_mode() const
{
    return flag("cat_click_mode");
}

std::vector<LinkRecord> Settings::ai_links() const
{
    const OrderedJson* value = stored("ai_links");
    // A missing or non-array value gives the default links, but an empty array gives no links.
    if (!value || !value->is_array())
        return DEFAULT_AI_LINKS;
    std::vector<LinkRecord> links;
    for (const OrderedJson& entry : *value) {
        const OrderedJson* name = member(entry, "name");
        const OrderedJson* url = member(entry, "url");
        // Entries lacking a string name or url are skipped.
        if (name && url && name->is_string() && url->is_string())
            links.push_back({name->get<std::string>(), url->get<std::string>()});
    }
    return links;
}

std::string Settings::font_size() const
{
    // font_size is an AsDefault row too, so the optional always holds a value.
    return *text("font_size");
}

bool Settings::snap_enabled() const
{
    return flag("snap_enabled");
}

bool Settings::lightning_enabled() const
{
    return flag("lightning_enabled");
}

bool Settings::pinyin_search() const
{
    return flag("pinyin_search");
}

bool Settings::templates() const
{
    return flag("templates");
}

std::optional<std::string> Settings::custom_hotkey_combo() const
{
    return text("custom_hotkey_combo");
}

std::optional<std::string> Settings::custom_hotkey_label() const
{
    return text("custom_hotkey_label");
}

std::vector<std::pair<std::string, std::string>> Settings::paste_keys() const
{
    std::vector<std::pair<std::string, std::string>> keys;
    const OrderedJson* value = stored("paste_keys");
    if (!value || !value->is_object())
        return keys;
    // Entries whose combination is not a string are skipped.
    for (const auto& [window_class, combination] : value->items())
        if (combination.is_string())
            keys.emplace_back(window_class, combination.get<std::string>());
    return keys;
}

void SettingsWriter::set_hotkey(const std::string& id)
{
    // Setters store what they are given without range checks; zoom and backup_keep are clamped
    // only when read.
    _map["hotkey"] = id;
}

void SettingsWriter::set_zoom(double zoom)
{
    _map["zoom"] = zoom;
}

void SettingsWriter::set_show_use_count(bool on)
{
    _map["show_use_count"] = on;
}

void SettingsWriter::set_markdown_render(bool on)
{
    _map["markdown_render"] = on;
}

void SettingsWriter::set_cat_click_mode(bool on)
{
    _map["cat_click_mode"] = on;
}

void SettingsWriter::set_ai_links(const std::vector<LinkRecord>& links)
{
    _map["ai_links"] = links_json(links);
}

void SettingsWriter::set_font_size(const std::string& size)
{
    _map["font_size"] = size;
}

void SettingsWriter::set_snap_enabled(bool on)
{
    _map["snap_enabled"] = on;
}

void SettingsWriter::set_lightning_enabled(bool on)
{
    _map["lightning_enabled"] = on;
}

void SettingsWriter::set_pinyin_search(bool on)
{
    _map["pinyin_search"] = on;
}

void SettingsWriter::set_backup_keep(int count)
{
    _map["backup_keep"] = count;
}

void SettingsWriter::set_templates(bool on)
{
    _map["templates"] = on;
}

void SettingsWriter::set_custom_hotkey_combo(const std::string& combo)
{
    _map["custom_hotkey_combo"] = combo;
}

void SettingsWriter::set_custom_hotkey_label(const std::string& label)
{
    _map["custom_hotkey_label"] = label;
}

void SettingsWriter::set_paste_keys(const std::vector<std::pair<std::string, std::string>>& keys)
{
    OrderedJson map = OrderedJson::object();
    // A repeated window class keeps the last combination, since each assignment overwrites.
    for (const auto& [window_class, combination] : keys)
        map[window_class] = combination;
    _map["paste_keys"] = std::move(map);
}

}  // namespace nimbrel
