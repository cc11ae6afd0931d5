/*
 * Tests the Markdown backup of a DataManager: export writes each listed category as a "# " header
 * and its prompts as "## " headers with back-quoted tags, and import parses such text back into
 * new records. Each test builds a fresh store on a missing data file in a temporary directory,
 * with a clock that rises one second per reading, and fills its records through
 * DataManagerTestAccess. It then calls export_markdown or import_markdown and compares file bytes
 * or a compact JSON summary. The tests check that failed reads leave memory and disk untouched,
 * while a failed save keeps the parsed prompts in memory.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <memory>

#include "base/exception_description.h"
#include "fakes/data_manager_access.h"
#include "library/data_manager.h"

using Json = DataManager::Json;

namespace {

// An unopenable file yields a marker instead of empty bytes, so the empty expected text of the
// "empty library" row still fails if export never created the file.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// QVERIFY and QCOMPARE return from this helper only; the failure is still recorded against the
// running test. Truncate drops any longer earlier content.
void write_all(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// What an export writes on this platform: text mode turns line feeds into CR LF on Windows.
QByteArray native_text(QByteArray text)
{
#ifdef Q_OS_WIN
    // Expected rows are written with LF only; on other platforms they are returned unchanged.
    text.replace("\n", "\r\n");
#endif
    return text;
}

// store.categories is a vector of std::string, so expected Qt lists are converted before QCOMPARE.
std::vector<std::string> to_std(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& item : list)
        out.push_back(item.toStdString());
    return out;
}

// Fixed id, use_count 4 and created_at 100.5 differ from what an import assigns (use_count 0, a
// fresh 12-digit hex id), so hand-built records can be told apart from imported ones. Every record
// made here shares the same id.
Json prompt(const std::string& name, const std::string& category, const std::string& content,
            std::vector<std::string> tags = {})
{
    return Json{{"id", "0123456789ab"}, {"name", name},       {"category", category},
                {"content", content},   {"tags", tags},        {"use_count", 4},
                {"created_at", 100.5}};
}

// [category, name, tags, content] of every record, in store order, as compact JSON.
QString summary(const std::vector<Json>& prompts)
{
    // id, use_count and created_at are left out, so imported records with fresh values can be
    // compared with hand-built ones; at() throws if a key is missing.
    Json out = Json::array();
    for (const Json& record : prompts)
        out.push_back({record.at("category"), record.at("name"), record.at("tags"), record.at("content")});
    return QString::fromStdString(out.dump());
}

}  // namespace

class TestMarkdownBackup : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<DataManager> _store;
    // Clock value shared with the lambda given to the store in fresh_store.
    double _now = 0;

    QString path(const char* name) const { return _dir.filePath(QString::fromUtf8(name)); }
    std::string std_path(const char* name) const { return path(name).toStdString(); }

    // A store on a data file that does not exist yet; every reading of its clock is one
    // second later than the one before.
    DataManager& fresh_store(const QStringList& categories)
    {
        // Removing the data file lets tests assert afterwards whether the store saved anything.
        QFile::remove(path("data.json"));
        _now = 1000;
        // The lambda returns the incremented value, so the first reading is 1001, the next 1002.
        _store = std::make_unique<DataManager>(std_path("data.json"), [this] { return _now += 1; });
        _store->categories = to_std(categories);
        return *_store;
    }

    int import_bytes(DataManager& store, const QByteArray& bytes)
    {
        // in.md is overwritten on every call; the return value is the import's count of added
        // prompts.
        write_all(path("in.md"), bytes);
        return store.import_markdown(std_path("in.md"));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void export_format_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QByteArray>("prompts");  // JSON array of records
        QTest::addColumn<QByteArray>("text");

        const Json a = prompt("A", "编程", "alpha", {"x", "y"});
        const Json b = prompt("B", "生活", "beta");
        // Thirteen lines: category header, blank, prompt header with two spaces before the tags,
        // blank, content, blank, and one extra blank before the next category. 写作 has no prompts
        // and gets no header.
        QTest::addRow("thirteen lines")
            << QStringList{"编程", "写作", "生活"} << QByteArray::fromStdString(Json{a, b}.dump())
            << QByteArray("# 编程\n\n## A  `x` `y`\n\nalpha\n\n\n# 生活\n\n## B\n\nbeta\n\n");
        // Category order follows the list, not the records; inside 编程, records 1 and 3 keep store
        // order.
        QTest::addRow("category list order, store order inside")
            << QStringList{"生活", "编程"}
            << QByteArray::fromStdString(
                   Json{prompt("1", "编程", "a"), prompt("2", "生活", "b"), prompt("3", "编程", "c")}
                       .dump())
            << QByteArray("# 生活\n\n## 2\n\nb\n\n\n# 编程\n\n## 1\n\na\n\n## 3\n\nc\n\n");
        // The content loses its leading " \n  " and trailing "\t\n" but keeps its inner blank
        // line; "# n" and "# x" are written raw even though they look like headers.
        QTest::addRow("content stripped, lines kept, nothing escaped")
            << QStringList{"编程"}
            << QByteArray::fromStdString(
                   Json{prompt("# n", "编程", " \n  # x\n\n## y\t\n", {"a b"})}.dump())
            << QByteArray("# 编程\n\n## # n  `a b`\n\n# x\n\n## y\n\n");
        QTest::addRow("more than three tags all written")
            << QStringList{"编程"}
            << QByteArray::fromStdString(
                   Json{prompt("A", "编程", "c", {"1", "2", "3", "4", "5"})}.dump())
            << QByteArray("# 编程\n\n## A  `1` `2` `3` `4` `5`\n\nc\n\n");
        // Only listed categories are exported, so the file exists but stays empty.
        QTest::addRow("prompt outside the category list left out")
            << QStringList{"编程"}
            << QByteArray::fromStdString(Json{prompt("A", "别处", "c")}.dump()) << QByteArray();
        QTest::addRow("empty library") << QStringList{"编程"} << QByteArray("[]") << QByteArray();
    }

    void export_format()
    {
        QFETCH(QStringList, categories);
        QFETCH(QByteArray, prompts);
        QFETCH(QByteArray, text);
        DataManager& store = fresh_store(categories);
        for (const Json& record : Json::parse(prompts.toStdString()))
            DataManagerTestAccess::records(store).push_back(record);
        // Longer earlier content proves the export truncates the file.
        write_all(path("out.md"), "older and longer content that must go");
        store.export_markdown(std_path("out.md"));
        QCOMPARE(read_all(path("out.md")), native_text(text));
        // The data file was removed in fresh_store, so its presence would mean the export saved
        // the store.
        QVERIFY(!QFile::exists(path("data.json")));  // exporting changes nothing
    }

    void import_format_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("categories_after");
        QTest::addColumn<QString>("prompts");  // summary(), newest first

        const QStringList defaults{"编程", "写作"};
        // The same text as the export row; results are newest first, so B precedes A.
        QTest::addRow("thirteen lines")
            << QStringList{"编程", "写作", "生活"}
            << QByteArray("# 编程\n\n## A  `x` `y`\n\nalpha\n\n\n# 生活\n\n## B\n\nbeta\n\n") << 2
            << QStringList{"编程", "写作", "生活"}
            << R"([["生活","B",[],"beta"],["编程","A",["x","y"],"alpha"]])";
        // A column-zero "# " line inside content ends it and opens a new category, appended to the
        // list.
        QTest::addRow("content line with a hash and a space starts a category")
            << defaults << QByteArray("# 写作\n\n## A\n\nline 1\n# 新分类\nline 2\n") << 1
            << QStringList{"编程", "写作", "新分类"} << R"([["写作","A",[],"line 1"]])";
        // Only "# " and "## " at column zero are headers; "### ", "#tag" and indented lines stay
        // content.
        QTest::addRow("three hashes, a bare hash and indented headers stay content")
            << defaults << QByteArray("## A\n### sub\n#tag\n ## x\n # y\nbody") << 1 << defaults
            << R"([["编程","A",[],"### sub\n#tag\n ## x\n # y\nbody"]])";
        // Back-quoted runs leave the name and the rest collapses to "Use daily"; tabs separate
        // runs too, and only the first three become tags, so `c` is dropped.
        QTest::addRow("back-quoted words leave the name, three become tags")
            << defaults << QByteArray("## Use `git` daily `a`  `b`\t`c`\nx") << 1 << defaults
            << R"([["编程","Use daily",["git","a","b"],"x"]])";
        // As the expected row shows, the first of the adjacent back-quotes stays in the name and
        // the second opens a run holding the space up to `b`, leaving "A `b`" and tag " ".
        QTest::addRow("empty back-quotes are no run")
            << defaults << QByteArray("## A `` `b`\nx") << 1 << defaults
            << R"([["编程","A `b`",[" "],"x"]])";
        // A header whose name is empty after removing tags is skipped together with its content.
        QTest::addRow("header of tags only is skipped")
            << defaults << QByteArray("## `x` `y`\ncontent\n## B\nb") << 1 << defaults
            << R"([["编程","B",[],"b"]])";
        QTest::addRow("prompt without content is skipped")
            << defaults << QByteArray("## A\n\n \t\n## B\n\nb\n\n") << 1 << defaults
            << R"([["编程","B",[],"b"]])";
        // Category and prompt names are trimmed on both sides, as is the content.
        QTest::addRow("names and contents stripped")
            << defaults << QByteArray("#   名字 \xE3\x80\x80\n##   A   `t`  \n\n  body  \n\n") << 1
            << QStringList{"编程", "写作", "名字"} << R"([["名字","A",["t"],"body"]])";
        // "intro" comes before any header; "more" follows a category header but no prompt header,
        // so both are dropped.
        QTest::addRow("lines before any prompt header are dropped")
            << defaults << QByteArray("intro\n# 写作\nmore\n## A\nx") << 1 << defaults
            << R"([["写作","A",[],"x"]])";
        // 乙 appears twice but is appended once; new categories keep the order of their first
        // header.
        QTest::addRow("new categories appended in order of first header")
            << defaults
            << QByteArray("# 乙\n## A\na\n# 写作\n## B\nb\n# 甲\n## C\nc\n# 乙\n## D\nd") << 4
            << QStringList{"编程", "写作", "乙", "甲"}
            << R"([["乙","D",[],"d"],["甲","C",[],"c"],["写作","B",[],"b"],["乙","A",[],"a"]])";
        QTest::addRow("empty category header keeps the current category")
            << defaults << QByteArray("# 写作\n## A\na\n#  \t\n## B\nb\n") << 2 << defaults
            << R"([["写作","B",[],"b"],["写作","A",[],"a"]])";
        // Prompts before any category header go to 编程 even when the list is empty, and 编程 is not
        // added.
        QTest::addRow("empty category list starts in 编程 without adding it")
            << QStringList() << QByteArray("## A\na") << 1 << QStringList()
            << R"([["编程","A",[],"a"]])";
        // The first line does not start with "#", so the category header is treated as stray text
        // and dropped.
        QTest::addRow("byte-order mark hides the first category header")
            << defaults << QByteArray("\xEF\xBB\xBF# 新\n\n## A\n\nx\n") << 1 << defaults
            << R"([["编程","A",[],"x"]])";
        QTest::addRow("no prompt headers") << defaults << QByteArray("hello\n\nworld\n") << 0
                                           << defaults << "[]";
        QTest::addRow("empty file") << defaults << QByteArray() << 0 << defaults << "[]";
        // LF, CR LF and lone CR rows must give identical records with content "l1\n\nl2".
        QTest::addRow("LF") << defaults << QByteArray("# 新\n\n## A  `t`\n\nl1\n\nl2\n") << 1
                            << QStringList{"编程", "写作", "新"} << R"([["新","A",["t"],"l1\n\nl2"]])";
        QTest::addRow("CR LF") << defaults
                               << QByteArray("# 新\r\n\r\n## A  `t`\r\n\r\nl1\r\n\r\nl2\r\n") << 1
                               << QStringList{"编程", "写作", "新"}
                               << R"([["新","A",["t"],"l1\n\nl2"]])";
        QTest::addRow("lone CR") << defaults << QByteArray("# 新\r\r## A  `t`\r\rl1\r\rl2\r") << 1
                                 << QStringList{"编程", "写作", "新"}
                                 << R"([["新","A",["t"],"l1\n\nl2"]])";
        // The expected value is a JSON escape; import_format parses and re-dumps it, giving the
        // form summary() produces.
        QTest::addRow("highest code point")
            << defaults << QByteArray("## A\n\xF4\x8F\xBF\xBF") << 1 << defaults
            << R"([["编程","A",[],"\udbff\udfff"]])";
    }

    void import_format()
    {
        QFETCH(QStringList, categories);
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QFETCH(QStringList, categories_after);
        QFETCH(QString, prompts);
        DataManager& store = fresh_store(categories);
        QCOMPARE(import_bytes(store, text), count);
        QCOMPARE(store.categories, to_std(categories_after));
        // Parsing then dumping the expected text normalises spacing and escapes to match
        // summary().
        QCOMPARE(summary(store.prompts), QString::fromStdString(Json::parse(prompts.toStdString()).dump()));
        // Saved, also when nothing was added; the file holds what memory holds.
        QVERIFY(QFile::exists(path("data.json")));
        // Reloading through the one-argument constructor shows the saved file matches memory.
        const DataManager reloaded(std_path("data.json"));
        QCOMPARE(reloaded.categories, store.categories);
        QCOMPARE(summary(reloaded.prompts), summary(store.prompts));
    }

    void imported_records_are_new()
    {
        DataManager& store = fresh_store({"编程"});
        DataManagerTestAccess::records(store).push_back(prompt("old", "编程", "kept"));
        const QByteArray text("## A\na\n## B\nb\n");
        QCOMPARE(import_bytes(store, text), 2);
        // The same text imported twice adds four records: 1 old + 2 + 2 = 5.
        QCOMPARE(import_bytes(store, text), 2);  // nothing is compared: twice is twice
        QCOMPARE(store.prompts.size(), std::size_t(5));
        double created_after = 1e18;
        for (std::size_t i = 0; i < 4; ++i) {
            const Json& record = store.prompts[i];
            // Newest first: index 0 is B from the second import, then A, B, A, so odd indices hold
            // A.
            QCOMPARE(record.at("name").get<std::string>(), std::string(i % 2 ? "A" : "B"));
            QCOMPARE(record.at("use_count").get<int>(), 0);
            QVERIFY(QRegularExpression("^[0-9a-f]{12}$")
                        .match(QString::fromStdString(record.at("id").get<std::string>()))
                        .hasMatch());
            // Walking from newest to oldest, each created_at must be below the previous one.
            QVERIFY(record.at("created_at").get<double>() < created_after);  // rises in file order
            created_after = record.at("created_at").get<double>();
        }
        // The two imports of B receive different ids.
        QVERIFY(store.prompts[0].at("id") != store.prompts[2].at("id"));
        QCOMPARE(store.prompts[4].at("name").get<std::string>(), std::string("old"));
    }

    void round_trip_into_an_empty_library()
    {
        const QStringList categories{"编程", "写作", "生活"};
        DataManager& store = fresh_store(categories);
        // 孤儿's category is not in the list, so it is not exported; only the first three records
        // are expected back.
        DataManagerTestAccess::records(store) = {prompt("多行", "写作", "  第一行\n\n  缩进的第二行\n\n", {"中", "b c"}),
                                                 prompt("A", "编程", "x*y* `z`", {"t"}),
                                                 prompt("Z", "编程", "only"),
                                                 prompt("孤儿", "不存在", "not exported")};
        store.export_markdown(std_path("backup.md"));

        std::vector<Json> expected;
        for (std::size_t i = 0; i < 3; ++i) {
            Json record = store.prompts[i];
            // Export and import trim content, so "  第一行…" returns as "第一行\n\n  缩进的第二行" with inner
            // indentation kept.
            record["content"] = QString::fromStdString(record["content"].get<std::string>())
                                    .trimmed()
                                    .toStdString();
            expected.push_back(record);
        }

        DataManager& target = fresh_store(categories);
        QCOMPARE(target.import_markdown(std_path("backup.md")), 3);
        QCOMPARE(target.categories, to_std(categories));
        // File order is category order; the import puts each prompt in front of the last.
        QCOMPARE(summary(target.prompts), summary({expected[0], expected[2], expected[1]}));
        for (const Json& record : target.prompts)
            QCOMPARE(record.at("use_count").get<int>(), 0);
    }

    // Export writes all five tags but import keeps only the first three.
    void more_than_three_tags_come_back_as_three()
    {
        DataManager& store = fresh_store({"编程"});
        DataManagerTestAccess::records(store) = {prompt("A", "编程", "c", {"1", "2", "3", "4", "5"})};
        store.export_markdown(std_path("backup.md"));
        DataManager& target = fresh_store({"编程"});
        QCOMPARE(target.import_markdown(std_path("backup.md")), 1);
        QCOMPARE(summary(target.prompts), QStringLiteral(R"([["编程","A",["1","2","3"],"c"]])"));
    }

    void unreadable_input_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("text");  // written to in.md unless empty
        QTest::addColumn<QString>("file");
        QTest::addRow("missing file") << QByteArray() << "missing.md";
        // The temporary directory itself, which cannot be read as a file.
        QTest::addRow("directory") << QByteArray() << ".";
        QTest::addRow("stray continuation byte") << QByteArray("## A\n\x80") << "in.md";
        QTest::addRow("truncated sequence") << QByteArray("## A\nx\xE4\xB8") << "in.md";
        QTest::addRow("overlong slash") << QByteArray("## A\n\xC0\xAF") << "in.md";
        QTest::addRow("encoded surrogate") << QByteArray("## A\n\xED\xA0\x80") << "in.md";
        QTest::addRow("beyond U+10FFFF") << QByteArray("## A\n\xF4\x90\x80\x80") << "in.md";
        QTest::addRow("Latin-1 text") << QByteArray("# caf\xE9\n## A\nx") << "in.md";
    }

    void unreadable_input_changes_nothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, file);
        DataManager& store = fresh_store({"编程"});
        DataManagerTestAccess::records(store).push_back(prompt("old", "编程", "kept"));
        const std::vector<Json> before = store.prompts;
        // Rows with empty text read a path that is not in.md, so no file is written for them.
        if (!text.isEmpty())
            write_all(path("in.md"), text);
        QVERIFY_EXCEPTION_THROWN(store.import_markdown(_dir.filePath(file).toStdString()),
                                 nimbrel::Error);
        QCOMPARE(store.categories, to_std({"编程"}));
        QVERIFY(store.prompts == before);
        // A failed read must happen before any save.
        QVERIFY(!QFile::exists(path("data.json")));
    }

    void unwritable_export_throws()
    {
        DataManager& store = fresh_store({"编程"});
        DataManagerTestAccess::records(store).push_back(prompt("A", "编程", "c"));
        QVERIFY_EXCEPTION_THROWN(store.export_markdown(std_path("no such folder/out.md")),
                                 nimbrel::Error);
        // A directory path cannot be opened for writing either.
        QVERIFY_EXCEPTION_THROWN(store.export_markdown(std_path(".")), nimbrel::Error);
    }

    // One save at the end: when it fails, every prompt read is still in memory and the
    // failure reaches the caller.
    void failed_save_keeps_the_import_in_memory()
    {
        write_all(path("in.md"), "# 新\n## A\na\n## B\nb\n");
        // No clock is given; the data file's folder does not exist, so the final save must fail.
        DataManager store(std_path("no such folder/data.json"));
        store.categories = {"编程"};
        QVERIFY_EXCEPTION_THROWN(store.import_markdown(std_path("in.md")), nimbrel::Error);
        // The new category and both prompts stay in memory although the save threw.
        QCOMPARE(store.categories, to_std({"编程", "新"}));
        QCOMPARE(summary(store.prompts), QStringLiteral(R"([["新","B",[],"b"],["新","A",[],"a"]])"));
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_GUILESS_MAIN(TestMarkdownBackup)
#include "test_markdown_backup.moc"
