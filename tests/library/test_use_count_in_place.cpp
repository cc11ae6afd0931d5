// A use raises one count. The data file puts that one number into the text of its last write
// instead of serialising the library again; the bytes must be exactly those of a whole write,
// and whenever the last text cannot serve, the store writes everything.
#include <QtTest>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "json/big_number.h"
#include "library/data_file.h"
#include "library/data_manager.h"
#include "json/json.h"
#include "fakes/data_manager_access.h"

using nimbrel::DataFile;
using nimbrel::OrderedJson;

namespace {

QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

DataFile file_at(const QString& path)
{
    return DataFile(path.toStdString(), [] { return 0.0; }, [](const std::string&) { return std::string(); });
}

// A record whose texts and nested values hold look-alikes of its count's key.
OrderedJson record(const std::string& id, const std::string& count_text)
{
    OrderedJson made = OrderedJson::object();
    made["id"] = id;
    made["name"] = "名字, with \"use_count\": 1\n";
    made["category"] = "写作";
    made["content"] = "line\n      \"use_count\": 7,\nend";
    made["tags"] = OrderedJson::array({"a"});
    made["use_count"] = nimbrel::parse_json(count_text);
    made["created_at"] = 1700000000.5;
    made["x"] = OrderedJson::object({{"use_count", 3}});
    return made;
}

}  // namespace

class TestUseCountInPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void a_use_writes_what_a_whole_write_would_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("large");
        const QStringList counts = {"0", "9", "99", "-1", "1.5", "1e2", "9223372036854775807",
                                    "123456789012345678901234567899"};
        for (const QString& count : counts)
            for (int index : {0, 1, 2})
                QTest::addRow("%s at %d", qUtf8Printable(count), index) << count << index << false;
        // Records of megabytes: the file is written and copied in several pieces.
        for (const QString& count : {QStringLiteral("9"), QStringLiteral("99")})
            for (int index : {0, 1, 2})
                QTest::addRow("%s at %d, large", qUtf8Printable(count), index) << count << index << true;
    }

    void a_use_writes_what_a_whole_write_would()
    {
        QFETCH(QString, count);
        QFETCH(int, index);
        QFETCH(bool, large);
        QTemporaryDir dir;
        std::vector<OrderedJson> prompts = {record("a", "3"), record("b", count.toStdString()), record("c", "12")};
        if (large)
            for (std::size_t i = 0; i < 2; ++i)
                prompts[i]["content"] = std::string((std::size_t(3) << 19) + 77 * i, 'x') + "\n\"end\"";
        std::rotate(prompts.begin(), prompts.begin() + 1, prompts.begin() + 1 + index);
        const std::vector<OrderedJson> strays = {OrderedJson("note"), OrderedJson(7)};
        const std::vector<std::string> categories = {"写作", "编程"};
        const OrderedJson settings = {{"zoom", 1.25}, {"hotkey", "double_alt"}};
        DataFile file = file_at(dir.filePath("data.json"));
        file.write(categories, prompts, strays, settings);

        // Uses in a row, each on the text the one before patched (which may have moved the
        // records after it).
        for (const int at : {index, index, 2 - index, index == 1 ? 2 : 1}) {
            OrderedJson& changed = prompts[static_cast<std::size_t>(at)]["use_count"];
            changed = nimbrel::plus_one(changed);
            QVERIFY(file.write_use_count(static_cast<std::size_t>(at), changed, categories, settings));
            DataFile whole = file_at(dir.filePath("whole.json"));
            whole.write(categories, prompts, strays, settings);
            QCOMPARE(read_bytes(dir.filePath("data.json")), read_bytes(dir.filePath("whole.json")));
        }
    }

    void the_last_text_serves_only_while_nothing_else_changed()
    {
        QTemporaryDir dir;
        std::vector<OrderedJson> prompts = {record("a", "3"), record("b", "\"5\"")};
        prompts[0].erase("use_count");
        const std::vector<std::string> categories = {"写作"};
        const OrderedJson settings = {{"zoom", 1.0}};
        DataFile file = file_at(dir.filePath("data.json"));
        QVERIFY(!file.write_use_count(0, 1, categories, settings));  // nothing written yet
        file.write(categories, prompts, {}, settings);
        QVERIFY(!file.write_use_count(0, 1, categories, settings));           // no count in the text
        QVERIFY(!file.write_use_count(1, 6, categories, settings));           // a string there
        QVERIFY(!file.write_use_count(2, 1, categories, settings));           // no such record
        QVERIFY(!file.write_use_count(1, "6", categories, settings));         // not a number
        QVERIFY(!file.write_use_count(1, 6, {"写作", "新"}, settings));       // categories changed
        QVERIFY(!file.write_use_count(1, 6, categories, {{"zoom", 2.0}}));    // settings changed
        prompts[1]["use_count"] = 5;
        file.write(categories, prompts, {}, settings);
        QVERIFY(file.write_use_count(1, 6, categories, settings));
        file.forget_text();
        QVERIFY(!file.write_use_count(1, 7, categories, settings));

        // The file replaced behind the store's back, even with one of the same length.
        file.write(categories, prompts, {}, settings);
        const QString path = dir.filePath("data.json");
        const QByteArray written = read_bytes(path);
        QByteArray other = written;
        other.replace("\"use_count\": 5", "\"use_count\": 9");
        QCOMPARE(other.size(), written.size());
        const QDateTime then = QFileInfo(path).lastModified();
        QFile changed(path);
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate) && changed.write(other) == other.size());
        // Written out before the time is set: a later flush would set it to now, which the
        // system's coarse clock may not tell from the time of the store's own write.
        QVERIFY(changed.flush());
        QVERIFY(changed.setFileTime(then.addSecs(2), QFileDevice::FileModificationTime));
        changed.close();
        QVERIFY(!file.write_use_count(1, 6, categories, settings));
        QCOMPARE(read_bytes(path), other);
        QVERIFY(QFile::remove(path));
        QVERIFY(!file.write_use_count(1, 6, categories, settings));  // or gone
    }

    void the_store_writes_every_change_made_before_a_use()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("data.json");
        DataManager store(path.toStdString(), [] { return 1700000000.0; });
        store.add_category("编程");
        store.add_prompt("one", "编程", "text one");
        store.add_prompt("two", "编程", "text two");
        const std::string first_id = store.prompts[0]["id"].get<std::string>();
        const auto same_as_a_whole_write = [&] {
            const QByteArray after_use = read_bytes(path);
            store.save();
            return after_use == read_bytes(path);
        };

        store.increment_use(first_id);
        QVERIFY(same_as_a_whole_write());
        // A setting changed by hand and not saved yet reaches the file with the use.
        store.settings["zoom"] = 1.5;
        store.increment_use(first_id);
        QVERIFY(same_as_a_whole_write());
        QCOMPARE(nimbrel::parse_json(read_bytes(path).toStdString())["settings"]["zoom"], OrderedJson(1.5));
        // So does a record laid out behind the store's back.
        DataManagerTestAccess::records(store)[1]["content"] = "changed";
        store.increment_use(first_id);
        QVERIFY(same_as_a_whole_write());
        QVERIFY(read_bytes(path).contains("\"changed\""));
    }

    // A library read again (a backup restored) is not the one last written: a use after it
    // must not bring the old text back.
    void a_use_after_a_restore_writes_the_restored_library()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("data.json");
        const QString copy = dir.filePath("copy.json");
        DataManager store(path.toStdString(), [] { return 1700000000.0; });
        store.add_prompt("one", "编程", "text one");
        store.add_prompt("two", "编程", "text two");
        QVERIFY(QFile::copy(path, copy));  // same categories and settings, two prompts
        store.add_prompt("three", "编程", "text three");
        const std::string id = store.prompts[0]["id"].get<std::string>();
        store.increment_use(id);  // the text of this write would serve the next use

        store.restore_backup(copy.toStdString());
        QCOMPARE(store.prompts.size(), std::size_t(2));
        const std::string restored_id = store.prompts[0]["id"].get<std::string>();
        store.increment_use(restored_id);
        const OrderedJson on_disk = nimbrel::parse_json(read_bytes(path).toStdString());
        QCOMPARE(on_disk["prompts"].size(), std::size_t(2));
        QCOMPARE(on_disk["prompts"][0]["use_count"], OrderedJson(1));
        const QByteArray after_use = read_bytes(path);
        store.save();
        QCOMPARE(after_use, read_bytes(path));
    }
};

QTEST_GUILESS_MAIN(TestUseCountInPlace)
#include "test_use_count_in_place.moc"
