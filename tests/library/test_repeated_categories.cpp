// A hand-edited data.json may name a category more than once. Every operation of the store
// must give a sound answer on such a file: nothing crashes, and no prompt is left in a
// category that the list does not hold.
#include <QtTest>

#include <QTemporaryDir>
#include <functional>

#include "library/data_manager.h"

using Json = DataManager::Json;

namespace {

double fixed_clock()
{
    // A constant time handed to each DataManager below, so every run sees the same value.
    return 1765791000.0;
}

using Operation = std::function<void(DataManager&, const QString& dir)>;

}  // namespace

// Lets QTest data columns hold an Operation.
Q_DECLARE_METATYPE(Operation)

class TestRepeatedCategories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loads_each_name_once_data()
    {
        QTest::addColumn<QByteArray>("categories");
        QTest::addColumn<QStringList>("loaded");
        QTest::addRow("one name twice") << QByteArray("[\"a\", \"a\"]") << QStringList{"a"};
        QTest::addRow("repeated among others") << QByteArray("[\"a\", \"b\", \"a\", \"c\", \"b\"]")
                                               << QStringList{"a", "b", "c"};
        // The number 1 and the text "1" count as one name, and names keep their order of first
        // appearance.
        QTest::addRow("a number and its text") << QByteArray("[1, \"1\", \"x\"]") << QStringList{"1", "x"};
    }

    void loads_each_name_once()
    {
        QFETCH(QByteArray, categories);
        QFETCH(QStringList, loaded);
        QTemporaryDir dir;
        // write returns an empty path when the file cannot be opened.
        DataManager data(write(dir, categories));
        QStringList got;
        for (const std::string& name : data.categories)
            got << QString::fromStdString(name);
        QCOMPARE(got, loaded);
    }

    void every_operation_on_repeated_names_data()
    {
        QTest::addColumn<QByteArray>("categories");
        QTest::addColumn<Operation>("operation");
        // The same name twice.
        const QByteArray one = "[\"a\", \"a\"]";
        // The same name three times, mixed with another.
        const QByteArray two = "[\"a\", \"a\", \"b\", \"a\"]";
        const std::pair<const char*, Operation> operations[] = {
            {"delete the repeated one", [](DataManager& d, const QString&) { d.delete_category("a"); }},
            {"delete another", [](DataManager& d, const QString&) { d.delete_category("b"); }},
            {"add the repeated one", [](DataManager& d, const QString&) { QVERIFY(!d.add_category("a")); }},
            {"add a new one", [](DataManager& d, const QString&) { QVERIFY(d.add_category("c")); }},
            {"add a prompt", [](DataManager& d, const QString&) { d.add_prompt("n", "a", "c"); }},
            {"edit a prompt", [](DataManager& d, const QString&) { QVERIFY(d.edit_prompt("p1", "n", "a", "c")); }},
            {"delete a prompt", [](DataManager& d, const QString&) { d.delete_prompt("p1"); }},
            {"use a prompt", [](DataManager& d, const QString&) { QCOMPARE(d.increment_use("p1"), std::int64_t(1)); }},
            {"list a category", [](DataManager& d, const QString&) { QCOMPARE(d.get_prompts(std::string("a")).size(), std::size_t(1)); }},
            {"export and import", [](DataManager& d, const QString& dir) {
                 const std::string file = (dir + QStringLiteral("/backup.md")).toStdString();
                 d.export_markdown(file);
                 // The backup holds the single prompt p1, and the import is expected to report 1.
                 QCOMPARE(d.import_markdown(file), 1);
             }},
        };
        for (const auto& [name, operation] : operations) {
            // Every operation runs against both files, and the row tag names both.
            QTest::addRow("%s, one name twice", name) << one << operation;
            QTest::addRow("%s, repeated among others", name) << two << operation;
        }
    }

    void every_operation_on_repeated_names()
    {
        QFETCH(QByteArray, categories);
        QFETCH(Operation, operation);
        QTemporaryDir dir;
        // Each row gets a fresh folder and file, so an operation's changes never carry into the
        // next row.
        DataManager data(write(dir, categories), fixed_clock);
        operation(data, dir.path());
        // Each name once, never an empty list, and every prompt in a category of the list.
        QVERIFY(!data.categories.empty());
        for (std::size_t i = 0; i < data.categories.size(); ++i)
            for (std::size_t j = i + 1; j < data.categories.size(); ++j)
                QVERIFY(data.categories[i] != data.categories[j]);
        for (const Json& record : data.prompts) {
            const std::string category = record.value("category", std::string());
            QVERIFY2(std::find(data.categories.begin(), data.categories.end(), category)
                         != data.categories.end(),
                     category.c_str());
        }
        // And the store reads back what it wrote.
        DataManager again(data.data_file(), fixed_clock);
        QCOMPARE(again.categories, data.categories);
    }

private:
    static std::string write(const QTemporaryDir& dir, const QByteArray& categories)
    {
        const QString path = dir.filePath(QStringLiteral("data.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The categories text is spliced in unparsed, so rows can supply numbers or repeated
        // names. There is always one prompt, p1, in category "a".
        file.write("{\"categories\": " + categories + ", \"prompts\": [{\"id\": \"p1\", \"name\": \"n\", \"category\": \"a\", \"content\": \"c\", \"tags\": [], \"use_count\": 0, \"created_at\": 1.0}], \"settings\": {}}");
        return path.toStdString();
    }
};

QTEST_GUILESS_MAIN(TestRepeatedCategories)
#include "test_repeated_categories.moc"
