/*
 * Tests DataManager, the store that keeps categories, prompt records and settings in data.json.
 * Loading completes missing members in memory without writing, a legacy category is migrated and
 * written back at once, and a file that cannot be read is set aside under a new name. Each
 * operation rewrites the file only when it changes something. Every test builds a Fixture, a
 * temporary folder holding the file's bytes, and opens a store with a fixed clock; initTestCase
 * forces UTC, so timestamps and set-aside names are the same on any machine. Search and sorting
 * are checked against fixed tables and against a plain scan after a pseudo-random run of
 * operations. DataManagerTestAccess reaches the records directly to build cases that no operation
 * makes.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <random>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "base/exception_description.h"
#include "fakes/data_manager_access.h"
#include "fakes/file_bytes.h"
#include "library/data_manager.h"
#include "json/json.h"

using Json = DataManager::Json;

namespace {

// The fraction matters: created_at values are compared with this number exactly, so it must come
// through unrounded.
constexpr double NOW = 1765791000.25;  // 2025-12-15 09:30:00.25 UTC
// These bytes are not JSON, so no save can produce them; they stay in the file only while nothing
// has been written.
const char* const SENTINEL = "untouched";

double fixed_clock()
{
    return NOW;
}

// Reads what is on disk rather than the store's memory, so tests see exactly what a save wrote.
Json parse_file(const QString& path)
{
    return nimbrel::parse_json(read_bytes(path).toStdString());
}

// Keeps the order that items() gives, which every key-order comparison in these tests depends on.
QStringList keys(const Json& object)
{
    QStringList list;
    for (const auto& item : object.items())
        list << QString::fromStdString(item.key());
    return list;
}

// Turns get_prompts results, which are pointers into the store, into their names, in result order.
QStringList names(const std::vector<const Json*>& records)
{
    QStringList list;
    for (const Json* record : records)
        list << QString::fromStdString((*record)["name"].get<std::string>());
    return list;
}

QStringList to_list(const std::vector<std::string>& strings)
{
    QStringList list;
    for (const std::string& s : strings)
        list << QString::fromStdString(s);
    return list;
}

// The keys a new store's settings have, in this order. Tests compare whole key lists against it,
// so a new default setting must be added here in its place.
const QStringList DEFAULT_SETTING_KEYS = {
    "hotkey", "zoom", "show_use_count", "markdown_render", "cat_click_mode",
    "ai_links", "font_size", "snap_enabled", "lightning_enabled"};

// Builds a record that has all seven members, so loading has nothing to complete and key-order
// checks see exactly these keys.
Json record(const char* id, const char* name, const char* category, int use_count = 0,
            double created_at = 1.0)
{
    return Json{{"id", id}, {"name", name}, {"category", category}, {"content", ""},
                {"tags", Json::array()}, {"use_count", use_count}, {"created_at", created_at}};
}

// A data directory, with a data.json holding the given bytes or value.
struct Fixture {
    QTemporaryDir dir;
    // Members are built in declaration order, so dir already exists when its path is taken here.
    QString path = dir.filePath(QStringLiteral("data.json"));

    Fixture() = default;  // no data file yet
    explicit Fixture(const QByteArray& bytes) { write_bytes(path, bytes); }
    explicit Fixture(const Json& data) : Fixture(QByteArray::fromStdString(data.dump())) {}

    std::unique_ptr<DataManager> open() const
    {
        // The fixed clock makes every created_at value and every time-stamped file name depend on
        // NOW alone.
        return std::make_unique<DataManager>(path.toStdString(), fixed_clock);
    }
    // Marks the file, so that a test can tell whether anything was written since.
    void mark() const { write_bytes(path, SENTINEL); }
    bool untouched() const { return read_bytes(path) == SENTINEL; }
    // Hidden and system entries are listed too, so a stray temporary or copy left behind shows up
    // in the comparisons.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden); }
};

}  // namespace

class TestDataManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set-aside names carry local time. Forcing UTC, and calling tzset so the C library
        // rereads TZ, makes names built from NOW the same everywhere.
        qputenv("TZ", "UTC");
        tzset();
    }

    void first_start_has_defaults_and_writes_nothing()
    {
        Fixture fixture;
        auto store = fixture.open();
        // The default categories, in this order, when no file exists.
        QCOMPARE(to_list(store->categories), QStringList({"编程", "写作", "生活", "常用"}));
        QVERIFY(store->prompts.empty());
        QCOMPARE(keys(store->settings), DEFAULT_SETTING_KEYS);
        QCOMPARE(store->settings["ai_links"], DataManager::DEFAULT_AI_LINKS());
        QCOMPARE(store->settings["ai_links"][1]["url"], Json("https://www.doubao.com/chat/"));
        // Opening without a file creates nothing in the folder.
        QVERIFY(fixture.files().isEmpty());

        // The first change writes the defaults in the file's exact form.
        QVERIFY(store->add_category("新"));
        QFile golden(QStringLiteral(NIMBREL_TEST_DATA "/defaults.json"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // Compared as raw bytes, with no line-break replacement, so the golden file must hold the
        // writer's exact form.
        QCOMPARE(read_bytes(fixture.path), golden.readAll());
    }

    void load_and_save_keep_the_file_byte_for_byte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QFile golden(QStringLiteral(NIMBREL_JSON_TEST_DATA "/golden.json"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray bytes = golden.readAll();
        QTest::addRow("golden") << bytes;
        // Files of several MiB are read into memory of their own, not the heap's.
        Json large = nimbrel::parse_json(bytes.toStdString());
        Json prompt = large["prompts"].front();
        std::string content;
        // 9 << 20 is 9 MiB. Content grows until it reaches that size, and it is full of quotes,
        // tabs and line breaks that all need escaping.
        while (content.size() < (std::size_t(9) << 20))
            content += "第一行 line \"quoted\"\n\t";
        prompt["content"] = content;
        large["prompts"].push_back(prompt);
        // Written with json_text, so the row's bytes are already in the writer's form and can
        // round-trip exactly.
        QTest::addRow("9 MiB") << QByteArray::fromStdString(nimbrel::json_text(large));
    }
    void load_and_save_keep_the_file_byte_for_byte()
    {
        QFETCH(QByteArray, bytes);
        Fixture fixture(bytes);
        auto store = fixture.open();
        QCOMPARE(read_bytes(fixture.path), bytes);  // loading alone writes nothing
        // Saving straight after loading must give back the same bytes: escaping, number form and
        // key order all have to match.
        store->save();
        QCOMPARE(read_bytes(fixture.path), bytes);
        // The day's first save keeps a copy of the file as it was.
        QCOMPARE(fixture.files(), QStringList({"backups", "data.json"}));
    }

    void unreadable_file_is_kept_aside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("categories");
        // In each of these rows nothing usable is read, so categories fall back to the defaults.
        const QStringList defaults = {"编程", "写作", "生活", "常用"};
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"categories\": [\"x\"]}") << defaults;
        QTest::addRow("invalid UTF-8") << QByteArray("{\"categories\": [\"\xC3\x28\"]}") << defaults;
        QTest::addRow("not JSON") << QByteArray("{\"categories\": [") << defaults;
        QTest::addRow("empty") << QByteArray() << defaults;
        QTest::addRow("top-level list") << QByteArray("[\"x\"]") << defaults;
        QTest::addRow("category list not a list") << QByteArray(R"({"categories": "x"})") << defaults;
        // What was read before the failure stays.
        QTest::addRow("prompt list not a list")
            << QByteArray(R"({"categories": ["a"], "prompts": {}})") << QStringList({"a"});
        QTest::addRow("settings not a map")
            << QByteArray(R"({"categories": ["a"], "settings": []})") << QStringList({"a"});
    }
    void unreadable_file_is_kept_aside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, categories);
        Fixture fixture(bytes);
        auto store = fixture.open();
        QCOMPARE(to_list(store->categories), categories);
        QCOMPARE(keys(store->settings), DEFAULT_SETTING_KEYS);
        // The unreadable file is not rewritten by the load.
        QCOMPARE(read_bytes(fixture.path), bytes);

        // An earlier file set aside in the same second is not overwritten.
        const QString kept = fixture.path + ".unreadable-20251215-093000";
        write_bytes(kept, "older");
        // The first write sets the unreadable bytes aside under a free name, then writes the
        // library from memory.
        QVERIFY(store->add_category("新"));
        QCOMPARE(read_bytes(kept), QByteArray("older"));
        QCOMPARE(read_bytes(kept + "-2"), bytes);
        QCOMPARE(parse_file(fixture.path)["categories"].back(), Json("新"));
        store->save();  // set aside once only
        // Three entries: data.json, the older file and the "-2" copy. A second save sets nothing
        // aside again.
        QCOMPARE(fixture.files().size(), 3);
    }

    void missing_members_are_completed_in_memory_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("record_keys");
        QTest::addColumn<QStringList>("setting_keys");
        const QStringList defaults = {"编程", "写作", "生活", "常用"};
        QTest::addRow("empty object") << QByteArray("{}") << defaults << QStringList() << DEFAULT_SETTING_KEYS;
        // Keys the store adds go after the existing ones, in the order tags, use_count,
        // created_at; missing id, category and content are not added.
        QTest::addRow("record without counts")
            << QByteArray(R"({"categories": ["a"], "prompts": [{"name": "n", "extra": 1}]})")
            << QStringList({"a"}) << QStringList({"name", "extra", "tags", "use_count", "created_at"})
            << DEFAULT_SETTING_KEYS;
        QTest::addRow("complete record untouched")
            << QByteArray(R"({"prompts": [{"created_at": 2, "use_count": 1, "tags": [], "id": "x"}]})")
            << defaults << QStringList({"created_at", "use_count", "tags", "id"}) << DEFAULT_SETTING_KEYS;
        // The missing snap_enabled setting is appended at the end, and the unknown "mine" key
        // keeps its place among the others.
        QTest::addRow("settings missing snap_enabled")
            << QByteArray(R"({"settings": {"lightning_enabled": true, "zoom": 1.5, "mine": 1, "hotkey": "custom",)"
                          R"( "show_use_count": false, "markdown_render": false, "cat_click_mode": true,)"
                          R"( "ai_links": [], "font_size": "large"}})")
            << defaults << QStringList()
            << QStringList({"lightning_enabled", "zoom", "mine", "hotkey", "show_use_count", "markdown_render",
                            "cat_click_mode", "ai_links", "font_size", "snap_enabled"});
    }
    void missing_members_are_completed_in_memory()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, record_keys);
        QFETCH(QStringList, setting_keys);
        Fixture fixture(bytes);
        auto store = fixture.open();
        QCOMPARE(read_bytes(fixture.path), bytes);
        QCOMPARE(to_list(store->categories), categories);
        // A row with no record keys is a row without prompts.
        QCOMPARE(store->prompts.empty(), record_keys.isEmpty());
        if (!record_keys.isEmpty()) {
            QCOMPARE(keys(store->prompts.front()), record_keys);
            // created_at is filled from the clock only when the record lacks it.
            if (!bytes.contains("created_at"))
                QCOMPARE(store->prompts.front()["created_at"], Json(NOW));
        }
        QCOMPARE(keys(store->settings), setting_keys);
        // Every row lacks a value for snap_enabled, so each gets the default, true.
        QCOMPARE(store->settings["snap_enabled"], Json(true));

        store->save();  // the completions reach the file with the next save
        const Json saved = parse_file(fixture.path);
        // The saved file has these three top-level keys, in this order, whatever order and members
        // the input had.
        QCOMPARE(keys(saved), QStringList({"categories", "prompts", "settings"}));
        QCOMPARE(keys(saved["settings"]), setting_keys);
        if (!record_keys.isEmpty())
            QCOMPARE(keys(saved["prompts"][0]), record_keys);
    }

    // Only three ids are kept, compared exactly, so capitals do not count. Anything else,
    // including numbers and null, becomes double_alt.
    void hotkey_is_normalised_in_place_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("double_alt") << QByteArray("\"double_alt\"") << "double_alt";
        QTest::addRow("middle_click") << QByteArray("\"middle_click\"") << "middle_click";
        QTest::addRow("custom") << QByteArray("\"custom\"") << "custom";
        QTest::addRow("other id") << QByteArray("\"ctrl_space\"") << "double_alt";
        QTest::addRow("capitals") << QByteArray("\"Double_Alt\"") << "double_alt";
        QTest::addRow("number") << QByteArray("3") << "double_alt";
        QTest::addRow("null") << QByteArray("null") << "double_alt";
    }
    void hotkey_is_normalised_in_place()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        Fixture fixture("{\"settings\": {\"zoom\": 2.0, \"hotkey\": " + value + ", \"x\": 1}}");
        auto store = fixture.open();
        QCOMPARE(QString::fromStdString(store->settings["hotkey"].get<std::string>()), expected);
        // The normalised value stays where hotkey was, before "x", instead of being moved to the
        // end.
        QCOMPARE(keys(store->settings).mid(0, 3), QStringList({"zoom", "hotkey", "x"}));
    }

    void legacy_category_is_migrated_and_saved_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("fallback");
        // 默认 is removed from the categories. Prompts in it move to the first remaining category;
        // if none remains, the categories become the defaults and those prompts move to the first
        // default.
        QTest::addRow("default first") << QStringList({"默认", "写作"}) << QStringList({"写作"}) << "写作";
        QTest::addRow("only default") << QStringList({"默认"}) << QStringList({"编程", "写作", "生活", "常用"})
                                      << "编程";
        // Every copy of 默认 is removed, not only the first one.
        QTest::addRow("repeated") << QStringList({"a", "默认", "b", "默认"}) << QStringList({"a", "b"}) << "a";
    }
    void legacy_category_is_migrated_and_saved()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, categories);
        QFETCH(QString, fallback);
        Json data = Json::object();
        data["categories"] = Json::array();
        for (const QString& c : stored)
            data["categories"].push_back(c.toStdString());
        data["prompts"] = Json::array({record("1", "one", "默认"), record("2", "two", "其他")});
        data["top_level_extra"] = true;
        Fixture fixture(data);
        auto store = fixture.open();
        QCOMPARE(to_list(store->categories), categories);
        const Json saved = parse_file(fixture.path);  // rewritten during the load
        // This write drops top_level_extra and adds the default settings.
        QCOMPARE(keys(saved), QStringList({"categories", "prompts", "settings"}));
        QCOMPARE(saved["categories"].size(), size_t(categories.size()));
        QCOMPARE(QString::fromStdString(saved["prompts"][0]["category"].get<std::string>()), fallback);
        QCOMPARE(saved["prompts"][1]["category"], Json("其他"));
        QCOMPARE(keys(saved["settings"]), DEFAULT_SETTING_KEYS);
    }

    // Unknown keys inside a record keep their place and value. Unknown top-level keys, here
    // version and trailer, are dropped. An unknown setting stays in front, with the defaults added
    // after it.
    void unknown_keys_survive_in_records_and_settings_only()
    {
        Fixture fixture(QByteArray(R"({"version": 3, "categories": ["a"], "prompts": [{"mine": {"x": [1]},)"
                                   R"( "id": "p1", "name": "n", "category": "a", "content": "c", "tags": [],)"
                                   R"( "use_count": 5, "created_at": 1.5, "after": null}],)"
                                   R"( "settings": {"theme": "dark"}, "trailer": {}})"));
        auto store = fixture.open();
        store->save();
        const Json saved = parse_file(fixture.path);
        QCOMPARE(keys(saved), QStringList({"categories", "prompts", "settings"}));
        QCOMPARE(keys(saved["prompts"][0]), QStringList({"mine", "id", "name", "category", "content", "tags",
                                                          "use_count", "created_at", "after"}));
        QCOMPARE(saved["prompts"][0]["mine"], Json::parse(R"({"x": [1]})"));
        QCOMPARE(keys(saved["settings"]).first(), QStringLiteral("theme"));
    }

    void odd_values_are_kept()
    {
        // Non-string categories keep their text; entries of the prompt list that are not records
        // are not shown but are written back; integers beyond 64 bits keep their digits.
        Fixture fixture(QByteArray(R"({"categories": ["a", 5, null], "prompts": ["note", )"
                                   R"({"id": "p1", "name": "n", "use_count": 123456789012345678901234567899}, 7]})"));
        auto store = fixture.open();
        QCOMPARE(to_list(store->categories), QStringList({"a", "5", "null"}));
        QCOMPARE(store->prompts.size(), size_t(1));
        // Only the one object entry counts as a record; the string and number entries are neither
        // stored nor searched.
        QCOMPARE(store->get_prompts().size(), size_t(1));
        // A count beyond 64 bits is reported as INT64_MAX, while the file keeps every digit with
        // one added: ...899 is saved as ...900.
        QCOMPARE(store->increment_use("p1"), std::int64_t(INT64_MAX));
        const QByteArray saved = read_bytes(fixture.path);
        QVERIFY(saved.contains("\"use_count\": 123456789012345678901234567900,"));
        const Json list = parse_file(fixture.path)["prompts"];
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[1], Json("note"));
        QCOMPARE(list[2], Json(7));
    }

    void add_prompt_makes_a_record_at_the_front()
    {
        Fixture fixture(Json{{"prompts", Json::array({record("old", "old", "a")})}});
        auto store = fixture.open();
        const Json& made = store->add_prompt("名", "写作", "内容", std::vector<std::string>{"1", "2", "3", "4", "5"});
        // The returned reference is the new record at the front of the list, not a copy.
        QCOMPARE(&made, &store->prompts.front());
        QCOMPARE(keys(made), QStringList({"id", "name", "category", "content", "tags", "use_count", "created_at"}));
        QVERIFY(QRegularExpression("^[0-9a-f]{12}$").match(QString::fromStdString(made["id"].get<std::string>())).hasMatch());
        // Only the first three of the five tags are kept.
        QCOMPARE(made["tags"], Json::array({"1", "2", "3"}));
        QCOMPARE(made["use_count"], Json(0));
        QCOMPARE(made["created_at"], Json(NOW));
        // The record is written to the file at once, in the same form as in memory.
        QCOMPARE(parse_file(fixture.path)["prompts"][0], made);
        QCOMPARE(store->prompts.size(), size_t(2));

        const Json& bare = store->add_prompt("b", "a", "c");
        QCOMPARE(bare["tags"], Json::array());
        // Each call gets a new id, even when records are added in the same second.
        QVERIFY(bare["id"] != store->prompts[1]["id"]);
    }

    void operations_write_only_when_they_change_something()
    {
        Fixture fixture(Json{{"categories", {"编程", "写作", "生活"}},
                             {"prompts", Json::array({record("p1", "one", "编程", 4), record("p2", "two", "写作"),
                                                      Json{{"id", "p3"}, {"name", "bare"}}})}});
        auto store = fixture.open();

        fixture.mark();
        // An unknown id, an empty or taken category name, or an unknown category changes nothing,
        // so none of these calls may touch the marked file.
        QCOMPARE(store->increment_use("nobody"), std::int64_t(0));
        QVERIFY(!store->edit_prompt("nobody", "n", "c", "t"));
        QVERIFY(!store->add_category(""));
        QVERIFY(!store->add_category("写作"));
        QVERIFY(!store->delete_category("nothing"));
        QVERIFY(!store->set_prompt_content("nobody", "text"));
        QVERIFY(fixture.untouched());

        // The record loaded with a count of 4, so the first increment returns 5 and saves it.
        QCOMPARE(store->increment_use("p1"), std::int64_t(5));
        QCOMPARE(parse_file(fixture.path)["prompts"][0]["use_count"], Json(5));
        // A record that lost its count gets one, at its end.
        DataManagerTestAccess::records(*store)[2].erase("use_count");
        QCOMPARE(store->increment_use("p3"), std::int64_t(1));
        QCOMPARE(keys(store->prompts[2]).last(), QStringLiteral("use_count"));

        const QByteArray before = read_bytes(fixture.path);
        fixture.mark();
        store->delete_prompt("nobody");  // rewrites the file unchanged
        QCOMPARE(read_bytes(fixture.path), before);

        // Editing replaces name, category, content and tags, cut to three, and leaves id and
        // created_at as loaded.
        QVERIFY(store->edit_prompt("p2", "二", "生活", "新内容", std::vector<std::string>{"a", "b", "c", "d"}));
        const Json& edited = store->prompts[1];
        QCOMPARE(edited["name"], Json("二"));
        QCOMPARE(edited["tags"], Json::array({"a", "b", "c"}));
        QCOMPARE(edited["id"], Json("p2"));
        QCOMPARE(edited["created_at"], Json(1.0));
        // Leaving the tags out clears them rather than keeping the old ones.
        QVERIFY(store->edit_prompt("p2", "二", "生活", "新内容"));
        QCOMPARE(store->prompts[1]["tags"], Json::array());

        store->delete_prompt("p3");
        // The record without counts is removed, leaving two in the file.
        QCOMPARE(parse_file(fixture.path)["prompts"].size(), size_t(2));
    }

    void delete_category_moves_prompts_to_the_first_remaining()
    {
        Fixture fixture(Json{{"categories", {"编程", "写作", "生活", "编程"}},
                             {"prompts", Json::array({record("p1", "one", "编程"), record("p2", "two", "生活")})}});
        auto store = fixture.open();
        // Both copies of 编程 go, and its prompt moves to 写作, the first category that remains.
        QVERIFY(store->delete_category("编程"));
        QCOMPARE(to_list(store->categories), QStringList({"写作", "生活"}));
        QCOMPARE(store->prompts[0]["category"], Json("写作"));
        QCOMPARE(store->prompts[1]["category"], Json("生活"));
        QCOMPARE(parse_file(fixture.path)["categories"], Json::array({"写作", "生活"}));

        QVERIFY(store->delete_category("写作"));
        fixture.mark();
        // Deleting the only category is refused before any write, so the file stays marked.
        QVERIFY(!store->delete_category("生活"));  // the only one
        QVERIFY(fixture.untouched());
    }

    void rename_category_data()
    {
        QTest::addColumn<QString>("old_name");
        QTest::addColumn<QString>("new_name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("prompt_categories");
        const QStringList before = {"A", "B", "A", "Gone"};
        using Result = DataManager::RenameResult;
        // Renaming happens in place, and every prompt in the old category follows. Prompts in a
        // category missing from the list, such as Gone, are left alone.
        QTest::addRow("renamed in place, prompts follow")
            << "A" << "甲" << int(Result::Renamed) << QStringList{"甲", "B", "C"}
            << QStringList{"甲", "B", "甲", "Gone"};
        QTest::addRow("same name") << "A" << "A" << int(Result::Unchanged) << QStringList{"A", "B", "C"} << before;
        QTest::addRow("blank") << "A" << "" << int(Result::Unchanged) << QStringList{"A", "B", "C"} << before;
        QTest::addRow("taken") << "A" << "B" << int(Result::Taken) << QStringList{"A", "B", "C"} << before;
        // "Taken" compares names exactly, so "a" is free even though "A" exists.
        QTest::addRow("taken differs only in case is free")
            << "B" << "a" << int(Result::Renamed) << QStringList{"A", "a", "C"}
            << QStringList{"A", "a", "A", "Gone"};
        QTest::addRow("unknown name") << "Z" << "Y" << int(Result::Unchanged) << QStringList{"A", "B", "C"} << before;
    }
    void rename_category()
    {
        QFETCH(QString, old_name);
        QFETCH(QString, new_name);
        QFETCH(int, result);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, prompt_categories);
        Fixture fixture(Json{{"categories", {"A", "B", "C"}},
                             {"prompts", Json::array({record("1", "1", "A"), record("2", "2", "B"),
                                                      record("3", "3", "A"), record("4", "4", "Gone")})}});
        auto store = fixture.open();
        fixture.mark();
        // The enum is cast to int to compare it with the table's int column.
        QCOMPARE(int(store->rename_category(old_name.toStdString(), new_name.toStdString())), result);
        QCOMPARE(to_list(store->categories), categories);
        QStringList got;
        for (const Json& prompt : store->prompts)
            got << QString::fromStdString(prompt["category"].get<std::string>());
        QCOMPARE(got, prompt_categories);
        QVERIFY(fixture.untouched());  // the caller saves
    }

    void get_prompts_filters_and_searches_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        // The category filter compares exactly. The search ignores case and must match inside a
        // single name, content or string tag. delta's number content and number tag are skipped
        // without error.
        QTest::addRow("all") << QString() << QString() << QStringList({"alpha", "Beta", "гамма", "delta"});
        QTest::addRow("category exact") << "写作" << QString() << QStringList({"Beta", "delta"});
        QTest::addRow("category is case-sensitive") << "Code" << QString() << QStringList();
        QTest::addRow("capitals find a lower-case tag") << QString() << "PYTH" << QStringList({"delta"});
        QTest::addRow("name") << QString() << "bet" << QStringList({"Beta"});
        QTest::addRow("content") << QString() << "WORLD" << QStringList({"alpha"});
        QTest::addRow("Cyrillic case") << QString() << "ГАМ" << QStringList({"гамма"});
        QTest::addRow("Chinese") << QString() << "中文" << QStringList({"Beta"});
        QTest::addRow("Chinese and Latin") << QString() << "中文 MIXED，" << QStringList({"Beta"});
        // Full-width letters are matched case-insensitively too: ａｂ finds ＡＢ in Beta's content.
        QTest::addRow("full-width Latin") << QString() << "ａｂ" << QStringList({"Beta"});
        QTest::addRow("beyond the BMP") << QString() << "😀x" << QStringList({"гамма"});
        QTest::addRow("category and search") << "写作" << "a" << QStringList({"Beta", "delta"});
        QTest::addRow("nothing") << QString() << "zzz" << QStringList();
        QTest::addRow("not across fields") << QString() << "worldx" << QStringList();
        QTest::addRow("not across records") << QString() << "xbeta" << QStringList();
        // Spaces in the search are not trimmed, so " alpha" finds nothing.
        QTest::addRow("spaces are taken as given") << QString() << " alpha" << QStringList();
    }
    void get_prompts_filters_and_searches()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        Json data = Json::object();
        data["prompts"] = Json::array({
            Json{{"name", "alpha"}, {"category", "编程"}, {"content", "Hello World"}, {"tags", {"x"}}, {"created_at", 4}},
            Json{{"name", "Beta"}, {"category", "写作"}, {"content", "一段中文 Mixed，ＡＢ"}, {"created_at", 3}},
            Json{{"name", "гамма"}, {"category", "生活"}, {"content", "😀X"}, {"created_at", 2}},
            Json{{"name", "delta"}, {"category", "写作"}, {"content", 5}, {"tags", {"python", 3}}, {"created_at", 1}},
        });
        Fixture fixture(data);
        auto store = fixture.open();
        // A null QString stands for no filter and is passed as an empty optional; the second call
        // below shows that an empty category string filters nothing either.
        const auto result = store->get_prompts(category.isNull() ? std::optional<std::string>()
                                                                 : std::optional<std::string>(category.toStdString()),
                                               search.toStdString());
        QCOMPARE(names(result), found);
        if (category.isNull())
            QCOMPARE(names(store->get_prompts(std::string(), search.toStdString())), found);
    }

    void get_prompts_sorts_stably_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("sort_by");
        QTest::addColumn<QStringList>("sorted");
        // Alphabetic order ignores case and keeps the stored order among equal names, so "A" and
        // "a" stay as stored in both rows.
        QTest::addRow("alpha b A a") << QStringList({"b", "A", "a"}) << "alpha" << QStringList({"A", "a", "b"});
        QTest::addRow("alpha a A b") << QStringList({"a", "A", "b"}) << "alpha" << QStringList({"a", "A", "b"});
        // Apart from case, names compare by code point: Z (0x5A), É (0xC9), 中 (0x4E2D), ｚ
        // (0xFF5A), 😀 (0x1F600).
        QTest::addRow("alpha by code point")
            << QStringList({"😀", "ｚ", "中", "Z", "É"}) << "alpha" << QStringList({"Z", "É", "中", "ｚ", "😀"});
        // name: use count / creation time
        QTest::addRow("frequency") << QStringList({"a:1", "b:3", "c:1", "d:3", "e:-"}) << "frequency"
                                   << QStringList({"b:3", "d:3", "a:1", "c:1", "e:-"});
        // Newer times come first, and a record without created_at goes last.
        QTest::addRow("newest") << QStringList({"a:1", "b:3", "c:1", "d:-", "e:2.5"}) << "newest"
                                << QStringList({"b:3", "e:2.5", "a:1", "c:1", "d:-"});
        QTest::addRow("unknown order is newest") << QStringList({"a:1", "b:3"}) << "sideways"
                                                 << QStringList({"b:3", "a:1"});
    }
    void get_prompts_sorts_stably()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, sort_by);
        QFETCH(QStringList, sorted);
        Fixture fixture;
        auto store = fixture.open();
        // The sort key decides which member the number after ':' in each row fills.
        const char* key = sort_by == "frequency" ? "use_count" : "created_at";
        for (const QString& name : stored) {
            Json entry{{"name", name.toStdString()}};
            const QString number = name.section(':', 1);
            // A "-" or a missing number leaves the member out, which the tables use to test
            // records lacking it.
            if (!number.isEmpty() && number != "-")
                entry[key] = number.contains('.') ? Json(number.toDouble()) : Json(number.toInt());
            // Records are pushed in directly, past the store's operations, so they carry only a
            // name and one sort member.
            DataManagerTestAccess::records(*store).push_back(entry);
        }
        QCOMPARE(names(store->get_prompts(std::nullopt, "", sort_by.toStdString())), sorted);
    }

    // Every change of a record goes through an operation of the store, which keeps the search
    // in step with it.
    void search_sees_every_change()
    {
        Fixture fixture;
        auto store = fixture.open();
        store->add_prompt("one", "a", "apple pie");
        store->add_prompt("two", "a", "banana split");
        // add_prompt puts each new record at the front, so "one", added first, is now at index 1.
        const std::string one = store->prompts[1]["id"].get<std::string>();
        const std::string two = store->prompts[0]["id"].get<std::string>();
        QCOMPARE(names(store->get_prompts(std::nullopt, "apple")), QStringList({"one"}));

        QVERIFY(store->set_prompt_content(one, "cherry"));
        QCOMPARE(parse_file(fixture.path)["prompts"][1]["content"], Json("cherry"));
        QCOMPARE(names(store->get_prompts(std::nullopt, "apple")), QStringList());
        // Searching in capitals finds the lower-case content just stored.
        QCOMPARE(names(store->get_prompts(std::nullopt, "CHERRY")), QStringList({"one"}));

        // Same length, new text.
        QVERIFY(store->set_prompt_content(two, "Mango  split"));
        QCOMPARE(names(store->get_prompts(std::nullopt, "mango")), QStringList({"two"}));

        store->delete_prompt(two);
        store->add_prompt("three", "a", "mango lassi");
        const std::string three = store->prompts[0]["id"].get<std::string>();
        QVERIFY(store->edit_prompt(three, "three", "a", "kiwi"));
        QCOMPARE(names(store->get_prompts(std::nullopt, "mango")), QStringList());
        // Editing a record replaces its old content in the search as well as in the record.
        QCOMPARE(names(store->get_prompts(std::nullopt, "kiwi", "alpha")), QStringList({"three"}));
        QVERIFY(store->edit_prompt(three, "Zed", "a", "kiwi", std::vector<std::string>{"Fruit"}));
        QCOMPARE(names(store->get_prompts(std::nullopt, "fruit", "alpha")), QStringList({"Zed"}));
        // "one" sorts before "Zed" because case is ignored: o comes before z.
        QCOMPARE(names(store->get_prompts(std::nullopt, "", "alpha")), QStringList({"one", "Zed"}));
    }

    // A long run of operations in a fixed pseudo-random order; after each, every search gives
    // what a plain scan of the records gives. (Without the pinyin matches, which test_pinyin_search
    // checks against a fresh index.)
    void search_matches_a_plain_scan_after_any_operation()
    {
        // Pinyin matching is switched off, so a plain case-insensitive scan is a full model of
        // what the search must find.
        Fixture fixture(Json{{"settings", {{"pinyin_search", false}}}});
        auto store = fixture.open();
        // A fixed seed makes the run, and any failure, the same each time.
        std::mt19937 random(7);
        const std::vector<std::string> words = {"Apple", "pie", "苹果", "ÉTÉ", "x", "", "apple pie", "Kiwi"};
        const auto word = [&] { return words[random() % words.size()]; };
        const QStringList needles = {"apple", "pie", "苹", "été", "e p", "kiwi", "x"};
        int made = 0;
        for (int step = 0; step < 120; ++step) {
            const auto pick = [&] {
                return store->prompts[random() % store->prompts.size()]["id"].get<std::string>();
            };
            const unsigned action = random() % 5;
            // An empty list always gets an add, so pick below never runs on an empty list.
            if (action <= 1 || store->prompts.empty()) {
                store->add_prompt("n" + std::to_string(made++) + word(), "a", word() + word(),
                                  std::vector<std::string>{word(), word()});
            } else if (action == 2) {
                store->edit_prompt(pick(), "n" + std::to_string(made++) + word(), "a", word(),
                                   std::vector<std::string>{word()});
            } else if (action == 3) {
                store->set_prompt_content(pick(), word() + " " + word());
            } else {
                store->delete_prompt(pick());
            }
            // Searches are checked after every even-numbered step, which keeps the run short.
            if (step % 2 != 0)
                continue;
            for (const QString& needle : needles) {
                QStringList expected;
                for (const Json& record : store->prompts) {
                    QStringList fields = {QString::fromStdString(record["name"].get<std::string>()),
                                          QString::fromStdString(record["content"].get<std::string>())};
                    for (const Json& tag : record["tags"])
                        fields << QString::fromStdString(tag.get<std::string>());
                    for (const QString& field : fields) {
                        // Lower-casing both sides is the model of case-insensitive search; the
                        // needle "été" must find "ÉTÉ".
                        if (field.toLower().contains(needle)) {
                            expected << fields.front();
                            break;
                        }
                    }
                }
                // The expected names follow stored order: every record has created_at NOW, so
                // sorting by time cannot reorder them.
                QCOMPARE(names(store->get_prompts(std::nullopt, needle.toStdString())), expected);
            }
        }
    }

    void failed_save_throws_and_keeps_the_change_in_memory()
    {
        // A data file inside a path component that is a regular file fails even for root.
        Fixture fixture(QByteArray("plain file"));
        // data.json is placed under a path whose parent is a plain file, so opening it for writing
        // cannot succeed.
        const QString path = fixture.path + "/data.json";
        DataManager store(path.toStdString(), fixed_clock);
        QVERIFY_EXCEPTION_THROWN(store.add_category("新"), nimbrel::Error);
        // The save fails, but the new category stays in memory.
        QCOMPARE(store.categories.back(), std::string("新"));
        QVERIFY_EXCEPTION_THROWN(store.add_prompt("n", "新", "c"), nimbrel::Error);
        // The failed add still leaves its record in memory.
        QCOMPARE(store.prompts.size(), size_t(1));
        // The plain file that stands in the path is not changed by the failed writes.
        QCOMPARE(read_bytes(fixture.path), QByteArray("plain file"));
    }

#ifdef Q_OS_UNIX
    void failed_write_leaves_the_old_file_whole()
    {
        Fixture fixture;
        auto store = fixture.open();
        store->add_prompt("n", "a", "short");
        const QByteArray before = read_bytes(fixture.path);

        // The file-size limit makes the write itself fail, whoever runs the test.
        rlimit old_limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // Past the size limit the kernel would send SIGXFSZ, which ends the process; ignoring it
        // makes the write fail with an error instead.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_limit;
        // The 100000-byte content cannot fit under 4096 bytes, so the store's write must fail part
        // way.
        limit.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        bool thrown = false;
        try {
            store->add_prompt("big", "a", std::string(100000, 'x'));
        } catch (const nimbrel::Error&) {
            thrown = true;
        }
        // The limit and the handler are restored before any check, because a failed QVERIFY
        // returns at once and would leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);

        QVERIFY(thrown);
        // The file on disk is still the one from before the failed write, whole and unchanged.
        QCOMPARE(read_bytes(fixture.path), before);
        QCOMPARE(fixture.files().join(","), QStringLiteral("data.json"));  // no partial file left behind
        // The record that failed to save is still first in memory.
        QCOMPARE(store->prompts.front()["name"], Json("big"));
        store->save();  // the change reaches the file with the next save
        QCOMPARE(parse_file(fixture.path)["prompts"].size(), size_t(2));
    }
#endif
};

// Runs the slots without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDataManager)
#include "test_data_manager.moc"
