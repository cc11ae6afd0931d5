/*
 * Checks the typed Settings reader and SettingsWriter against the SETTINGS table. Missing keys
 * read as their defaults or as absent, stored values of the right type read back, and wrong types
 * fall back. Zoom is clamped, malformed link and paste-key entries are dropped, and reading leaves
 * the map untouched. Writes keep unrelated keys and their places, and default_settings holds the
 * always-present keys in table order. The helper read maps a key to its accessor and turns the
 * result back into JSON, so every row compares the same way.
 */
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

#include "json/json.h"
#include "library/settings.h"

using nimbrel::OrderedJson;
using nimbrel::Settings;
using nimbrel::SettingsWriter;

namespace {

// An empty optional becomes JSON null, the form read uses for "absent".
OrderedJson optional_json(const std::optional<std::string>& text)
{
    return text ? OrderedJson(*text) : OrderedJson();
}

// What the typed accessor of `key` reads, as the JSON value it stands for (null: absent).
OrderedJson read(const Settings& settings, const std::string& key)
{
    // Each branch returns the accessor's C++ value as JSON, so one expected JSON text per row
    // covers strings, doubles, booleans and integers alike.
    if (key == "hotkey")
        return settings.hotkey();
    if (key == "zoom")
        return settings.zoom();
    if (key == "show_use_count")
        return settings.show_use_count();
    if (key == "markdown_render")
        return settings.markdown_render();
    if (key == "cat_click_mode")
        return settings.cat_click_mode();
    // Link records are turned back into a JSON array through links_json, the same form the file
    // holds.
    if (key == "ai_links")
        return nimbrel::links_json(settings.ai_links());
    if (key == "font_size")
        return settings.font_size();
    if (key == "snap_enabled")
        return settings.snap_enabled();
    if (key == "lightning_enabled")
        return settings.lightning_enabled();
    if (key == "pinyin_search")
        return settings.pinyin_search();
    if (key == "custom_hotkey_combo")
        return optional_json(settings.custom_hotkey_combo());
    if (key == "custom_hotkey_label")
        return optional_json(settings.custom_hotkey_label());
    // The accessor gives window-class and key-combination pairs; they are rebuilt as an object in
    // the order the accessor returns them.
    if (key == "paste_keys") {
        OrderedJson map = OrderedJson::object();
        for (const auto& [window_class, combination] : settings.paste_keys())
            map[window_class] = combination;
        return map;
    }
    if (key == "backup_keep")
        return settings.backup_keep();
    if (key == "templates")
        return settings.templates();
    // A table key with no branch here stops the whole test run, so a new setting cannot pass
    // unchecked.
    qFatal("no accessor for %s", key.c_str());
}

OrderedJson parse(const char* text)
{
    return nimbrel::parse_json(text);
}

// Lists the object's keys in its iteration order, which the ordering checks below compare.
QStringList keys(const OrderedJson& object)
{
    QStringList list;
    for (const auto& item : object.items())
        list << QString::fromStdString(item.key());
    return list;
}

// (Plain literals: moc reads "//" inside a raw string as the start of a comment.)
const char* const DEFAULT_LINKS = "[{\"name\": \"DeepSeek\", \"url\": \"https://chat.deepseek.com/\"},"
                                  " {\"name\": \"豆包\", \"url\": \"https://www.doubao.com/chat/\"},"
                                  " {\"name\": \"Kimi\", \"url\": \"https://kimi.moonshot.cn/\"}]";

}  // namespace

// Each slot builds a fresh Settings over a JSON map, or a SettingsWriter over a map it changes,
// and compares what the accessors return.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every key of the table, missing: its default, or absent for those that have none.
    void missing_keys_read_as_their_defaults()
    {
        const OrderedJson empty = OrderedJson::object();
        for (const nimbrel::SettingRow& row : nimbrel::SETTINGS) {
            // Rows marked AsMissing have no default, so absent (null) is expected; every other row
            // expects default_value of its row.
            const OrderedJson expected = row.wrong_type == nimbrel::WrongType::AsMissing
                                             ? OrderedJson()
                                             : nimbrel::default_value(row);
            // A fresh Settings over an empty object for each key, with the key named in the
            // failure message.
            QVERIFY2(read(Settings(empty), row.key) == expected, row.key);
        }
        // The ai_links default is spelled out here so the three stock links are pinned
        // independently of the table.
        QVERIFY(read(Settings(empty), "ai_links") == parse(DEFAULT_LINKS));
        QCOMPARE(Settings(empty).hotkey(), std::string("double_alt"));
    }

    void stored_values_read_by_type_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");  // JSON text of the stored value
        QTest::addColumn<QString>("expected");  // JSON text of what the accessor reads

        QTest::addRow("hotkey right") << "hotkey" << R"("middle_click")" << R"("middle_click")";
        QTest::addRow("hotkey wrong") << "hotkey" << "5" << R"("double_alt")";
        QTest::addRow("zoom right") << "zoom" << "1.25" << "1.25";
        // An integer stored for zoom reads as a double, so the expected text is 2.0.
        QTest::addRow("zoom integer") << "zoom" << "2" << "2.0";
        QTest::addRow("zoom wrong: text") << "zoom" << R"("big")" << "1.0";
        QTest::addRow("zoom wrong: true") << "zoom" << "true" << "1.0";
        QTest::addRow("zoom wrong: null") << "zoom" << "null" << "1.0";
        // Out-of-range numbers are clamped, not replaced: this row and the next ones read 8.0 at
        // the top and 0.5 at the bottom, while wrong types such as text, true or null read 1.0.
        QTest::addRow("zoom huge") << "zoom" << "1e308" << "8.0";
        // A number too big for 64 bits is still a number and clamps like any other, for either
        // sign.
        QTest::addRow("zoom beyond 64 bits") << "zoom" << "123456789012345678901234567890" << "8.0";
        QTest::addRow("zoom negative beyond 64 bits") << "zoom" << "-123456789012345678901234567890" << "0.5";
        QTest::addRow("zoom negative") << "zoom" << "-2.0" << "0.5";
        // Zero is below the minimum and clamps to 0.5 instead of falling back to 1.0.
        QTest::addRow("zoom zero") << "zoom" << "0" << "0.5";
        // 0.66 lies inside the range and reads back unchanged.
        QTest::addRow("zoom smallest resize") << "zoom" << "0.66" << "0.66";
        QTest::addRow("zoom at the top") << "zoom" << "8.0" << "8.0";
        QTest::addRow("zoom past the top") << "zoom" << "8.01" << "8.0";
        QTest::addRow("show_use_count right") << "show_use_count" << "false" << "false";
        QTest::addRow("show_use_count wrong") << "show_use_count" << R"("no")" << "true";
        // A number is never taken as a boolean: 0 falls back to the default true.
        QTest::addRow("show_use_count wrong: 0") << "show_use_count" << "0" << "true";
        QTest::addRow("markdown_render right") << "markdown_render" << "false" << "false";
        QTest::addRow("markdown_render wrong") << "markdown_render" << "[]" << "true";
        QTest::addRow("cat_click_mode right") << "cat_click_mode" << "true" << "true";
        QTest::addRow("cat_click_mode wrong") << "cat_click_mode" << "1" << "false";
        QTest::addRow("ai_links right") << "ai_links" << R"([{"name": "A", "url": "u"}])"
                                        << R"([{"name": "A", "url": "u"}])";
        QTest::addRow("ai_links emptied") << "ai_links" << "[]" << "[]";
        QTest::addRow("ai_links wrong") << "ai_links" << R"("x")" << DEFAULT_LINKS;
        // Entries that are not objects, lack a url or have a non-string name are dropped; extra
        // fields such as icon are dropped, and the kept fields read as name then url.
        QTest::addRow("ai_links with odd entries")
            << "ai_links"
            << R"([{"name": "A", "url": "u"}, 3, {"name": "B"}, {"name": 1, "url": "w"},
                  {"url": "v", "name": "C", "icon": "i"}])"
            << R"([{"name": "A", "url": "u"}, {"name": "C", "url": "v"}])";
        QTest::addRow("font_size right") << "font_size" << R"("large")" << R"("large")";
        // Any string is accepted for font_size, even one that is not a known size.
        QTest::addRow("font_size unknown text") << "font_size" << R"("huge")" << R"("huge")";
        QTest::addRow("font_size wrong") << "font_size" << "2" << R"("default")";
        QTest::addRow("snap_enabled right") << "snap_enabled" << "false" << "false";
        QTest::addRow("snap_enabled wrong") << "snap_enabled" << "null" << "true";
        QTest::addRow("lightning_enabled right") << "lightning_enabled" << "true" << "true";
        QTest::addRow("lightning_enabled wrong") << "lightning_enabled" << R"("true")" << "false";
        QTest::addRow("pinyin_search right") << "pinyin_search" << "false" << "false";
        QTest::addRow("pinyin_search wrong") << "pinyin_search" << "0" << "true";
        QTest::addRow("templates right") << "templates" << "false" << "false";
        QTest::addRow("templates wrong") << "templates" << R"("off")" << "true";
        QTest::addRow("custom_hotkey_combo right") << "custom_hotkey_combo" << R"("ctrl+shift+a")"
                                                   << R"("ctrl+shift+a")";
        // The keys without a default read as absent when the stored type is wrong.
        QTest::addRow("custom_hotkey_combo wrong") << "custom_hotkey_combo" << "7" << "null";
        QTest::addRow("custom_hotkey_label right") << "custom_hotkey_label" << R"("Ctrl+Shift+A")"
                                                   << R"("Ctrl+Shift+A")";
        QTest::addRow("custom_hotkey_label empty") << "custom_hotkey_label" << R"("")" << R"("")";
        QTest::addRow("custom_hotkey_label wrong") << "custom_hotkey_label" << "{}" << "null";
        QTest::addRow("paste_keys right") << "paste_keys"
                                          << R"({"XTerm": "<ctrl>+<shift>+v", "emacs": "<ctrl>+y"})"
                                          << R"({"XTerm": "<ctrl>+<shift>+v", "emacs": "<ctrl>+y"})";
        QTest::addRow("paste_keys wrong") << "paste_keys" << R"(["<ctrl>+v"])" << "{}";
        // Only entries whose value is a string are kept; numbers and null are dropped.
        QTest::addRow("paste_keys odd entries") << "paste_keys"
                                                << R"({"a": 1, "b": "<shift>+<insert>", "c": null})"
                                                << R"({"b": "<shift>+<insert>"})";
    }
    void stored_values_read_by_type()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const std::string name = key.toStdString();
        // The row's key must be one the table knows.
        QVERIFY(nimbrel::find_setting(name));
        // An unrelated key "mine" comes first, so the reader has to find its key among others.
        const OrderedJson map = parse(
            ("{\"mine\": 1, \"" + name + "\": " + stored.toStdString() + "}").c_str());
        // The text is taken before reading, so any change made while reading would show in the
        // comparison below.
        const std::string before = nimbrel::json_text(map);
        const OrderedJson value = read(Settings(map), name);
        QCOMPARE(QString::fromStdString(nimbrel::json_text(value)),
                 QString::fromStdString(nimbrel::json_text(parse(expected.toUtf8().constData()))));
        // Reading changes nothing.
        QCOMPARE(nimbrel::json_text(map), before);
        // stored gives the raw value as written, even where the accessor substituted a default or
        // clamped it.
        QVERIFY(*Settings(map).stored(name) == map[name]);
    }

    // Values no file can hold but a bug in memory could.
    void zoom_not_a_number_or_infinite()
    {
        OrderedJson map = OrderedJson::object();
        // NaN falls back to 1.0 like a wrong type, while the infinities clamp to the range ends.
        map["zoom"] = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(Settings(map).zoom(), 1.0);
        map["zoom"] = std::numeric_limits<double>::infinity();
        QCOMPARE(Settings(map).zoom(), nimbrel::ZOOM_MAX);
        map["zoom"] = -std::numeric_limits<double>::infinity();
        QCOMPARE(Settings(map).zoom(), nimbrel::ZOOM_MIN);
        // A null in place of the map still reads the default rather than failing.
        QCOMPARE(Settings(OrderedJson()).zoom(), 1.0);  // not even a map
    }

    void large_font_only_for_large()
    {
        // Only the exact lowercase string "large" counts: a different case or a non-string is not
        // large.
        QVERIFY(Settings(parse(R"({"font_size": "large"})")).large_font());
        QVERIFY(!Settings(parse(R"({"font_size": "Large"})")).large_font());
        QVERIFY(!Settings(parse(R"({"font_size": true})")).large_font());
    }

    void writes_keep_every_other_key_and_place()
    {
        // The nested value of "mine" holds mixed types, including the number 2.50, to show that
        // writing other keys leaves its text as it was.
        OrderedJson map = parse(R"({"zoom": 1.5, "mine": {"b": [1, 2.50, "x"]}, "hotkey": "double_alt"})");
        const std::string mine = nimbrel::json_text(map["mine"]);
        SettingsWriter writer(map);
        writer.set_zoom(0.8);
        writer.set_hotkey("custom");
        writer.set_custom_hotkey_combo("ctrl+alt+k");
        writer.set_custom_hotkey_label("Ctrl+Alt+K");
        // Keys already present keep their places, and new keys are appended in the order they were
        // first set.
        QCOMPARE(keys(map), QStringList({"zoom", "mine", "hotkey", "custom_hotkey_combo",
                                         "custom_hotkey_label"}));
        QCOMPARE(nimbrel::json_text(map["mine"]), mine);
        // The written zoom appears as the short text 0.8.
        QCOMPARE(nimbrel::json_text(map["zoom"]), std::string("0.8"));
        // The writer reads through the same typed accessors, so a value set is visible at once.
        QCOMPARE(writer.hotkey(), std::string("custom"));
        QCOMPARE(writer.custom_hotkey_combo().value_or(""), std::string("ctrl+alt+k"));
        QCOMPARE(writer.custom_hotkey_label().value_or(""), std::string("Ctrl+Alt+K"));
    }

    // Each setter stores the value of its key's type, and its accessor reads it back.
    void every_setting_written_reads_back()
    {
        // Starting from the defaults and setting every key, the map ends up holding exactly the
        // table's keys.
        OrderedJson map = nimbrel::default_settings();
        SettingsWriter writer(map);
        const std::vector<nimbrel::LinkRecord> links = {{"A", "https://a.example/"}};
        writer.set_hotkey("middle_click");
        writer.set_zoom(1.09);
        writer.set_show_use_count(false);
        writer.set_markdown_render(false);
        writer.set_cat_click_mode(true);
        writer.set_ai_links(links);
        writer.set_font_size("large");
        writer.set_snap_enabled(false);
        writer.set_lightning_enabled(true);
        writer.set_custom_hotkey_combo("ctrl+q");
        writer.set_custom_hotkey_label("Ctrl+Q");
        writer.set_paste_keys({{"kitty", "<ctrl>+v"}});
        writer.set_pinyin_search(false);
        writer.set_backup_keep(5);
        writer.set_templates(false);
        QCOMPARE(writer.hotkey(), std::string("middle_click"));
        QCOMPARE(writer.zoom(), 1.09);
        QVERIFY(!writer.show_use_count());
        QVERIFY(!writer.markdown_render());
        QVERIFY(writer.cat_click_mode());
        QVERIFY(writer.ai_links() == links);
        // The font size was set to "large" above, so large_font turns true.
        QVERIFY(writer.large_font());
        QVERIFY(!writer.snap_enabled());
        QVERIFY(writer.lightning_enabled());
        QCOMPARE(writer.custom_hotkey_combo().value_or(""), std::string("ctrl+q"));
        QCOMPARE(writer.custom_hotkey_label().value_or(""), std::string("Ctrl+Q"));
        QVERIFY((writer.paste_keys() == std::vector<std::pair<std::string, std::string>>{{"kitty", "<ctrl>+v"}}));
        QVERIFY(!writer.pinyin_search());
        QCOMPARE(writer.backup_keep(), 5);
        QVERIFY(!writer.templates());
        for (const nimbrel::SettingRow& row : nimbrel::SETTINGS)
            QVERIFY2(map.contains(row.key), row.key);
        // No setter adds a key outside the table.
        QCOMPARE(map.size(), nimbrel::SETTINGS.size());
        // Link records are stored with only name and url, in that order.
        QCOMPARE(keys(map["ai_links"][0]), QStringList({"name", "url"}));
    }

    void fresh_settings_hold_the_always_present_keys_in_order()
    {
        QStringList expected;
        // The expected order is the table's order, filtered to the always-present rows.
        for (const nimbrel::SettingRow& row : nimbrel::SETTINGS)
            if (row.always_present)
                expected << row.key;
        QCOMPARE(keys(nimbrel::default_settings()), expected);
        // Nine keys are always present.
        QCOMPARE(expected.size(), 9);
        // A key the table lacks is not found, so stored_values_read_by_type cannot pass on an
        // unknown name.
        QVERIFY(!nimbrel::find_setting("theme"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
