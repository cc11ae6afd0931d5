#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

// The settings map of data.json, typed. The stored map stays the truth: reads never change it,
// and a write replaces one value at its place (a new key goes to the end), so keys Nimbrel does
// not know and values nobody changed are written back exactly as they were read.
namespace nimbrel {

// A web link of the link popup, stored as {"name": ..., "url": ...}.
struct LinkRecord {
    std::string name;
    std::string url;
};
bool operator==(const LinkRecord& a, const LinkRecord& b);

extern const std::vector<LinkRecord> DEFAULT_AI_LINKS;

enum class SettingType { Text, Number, Flag, LinkList, TextMap };

// What a read makes of a stored value that is not of the setting's type.
enum class WrongType {
    AsDefault,       // the default stands in for it
    AsMissing,       // read as absent (settings without a default)
    SkipBadEntries,  // not a list (a map): the default; entries of the wrong kind are left out
};

struct SettingRow {
    const char* key;
    SettingType type;
    // The load appends a missing key with its default; the others appear once first written.
    bool always_present;
    WrongType wrong_type;
    // The default of a Text or Flag or Number setting (a LinkList's is DEFAULT_AI_LINKS).
    const char* text_default;
    bool flag_default;
    double number_default;
    // Numbers: every use sees the stored value clamped to [min, max] (NaN reads as the default).
    double min;
    double max;
};

// A zoom outside this range is used as its nearer end. 0.5 lies below the smallest panel a
// resize allows (380 of 580 px, 0.66); 8 is a panel 4640 px wide, past a 4K screen, while every
// size and the font (10 pt x zoom) stay far inside what integers and Qt can hold.
inline constexpr double ZOOM_MIN = 0.5;
inline constexpr double ZOOM_MAX = 8.0;

// Every setting, in the file's default order.
extern const std::array<SettingRow, 15> SETTINGS;

// The row of `key`, or nullptr.
const SettingRow* find_setting(std::string_view key);
// The default as stored in the file; null for a setting without a default.
OrderedJson default_value(const SettingRow& row);
// The settings a fresh library has: every always-present key with its default, in table order.
OrderedJson default_settings();
OrderedJson links_json(const std::vector<LinkRecord>& links);

// Typed reads of a settings map. Each value follows its row of SETTINGS: missing or of the wrong
// type, it reads as the default; a number is clamped to its range.
class Settings {
public:
    explicit Settings(const OrderedJson& map) : _map(map) {}

    std::string hotkey() const;
    double zoom() const;
    bool show_use_count() const;
    bool markdown_render() const;
    bool cat_click_mode() const;
    std::vector<LinkRecord> ai_links() const;
    // "default" or "large" (or another string stored by hand, kept as it is).
    std::string font_size() const;
    bool large_font() const { return font_size() == "large"; }
    bool snap_enabled() const;
    bool lightning_enabled() const;
    // A search in Latin letters also finds Chinese names and contents by their pinyin.
    bool pinyin_search() const;
    std::optional<std::string> custom_hotkey_combo() const;
    std::optional<std::string> custom_hotkey_label() const;
    // Window class -> combination string of the keys that paste in such windows, in stored
    // order; entries whose value is not text are left out. Empty by default.
    std::vector<std::pair<std::string, std::string>> paste_keys() const;
    // How many automatic copies of the data file to keep (1 to 1000, default 30).
    int backup_keep() const;
    // Placeholders in double braces are filled in at every use; off, every prompt is pasted as
    // it is stored.
    bool templates() const;

    // The stored value of `key` as it is, or nullptr when absent.
    const OrderedJson* stored(std::string_view key) const;

protected:
    std::optional<std::string> text(const char* key) const;
    bool flag(const char* key) const;
    double number(const char* key) const;

private:
    const OrderedJson& _map;
};

// Typed writes into a settings map (and the reads of Settings).
class SettingsWriter : public Settings {
public:
    explicit SettingsWriter(OrderedJson& map) : Settings(map), _map(map) {}

    void set_hotkey(const std::string& id);
    void set_zoom(double zoom);
    void set_show_use_count(bool on);
    void set_markdown_render(bool on);
    void set_cat_click_mode(bool on);
    void set_ai_links(const std::vector<LinkRecord>& links);
    void set_font_size(const std::string& size);
    void set_snap_enabled(bool on);
    void set_lightning_enabled(bool on);
    void set_pinyin_search(bool on);
    void set_custom_hotkey_combo(const std::string& combo);
    void set_custom_hotkey_label(const std::string& label);
    void set_paste_keys(const std::vector<std::pair<std::string, std::string>>& keys);
    void set_backup_keep(int count);
    void set_templates(bool on);

private:
    OrderedJson& _map;
};

}  // namespace nimbrel
