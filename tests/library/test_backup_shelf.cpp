// The automatic copies of data.json: one a day at the first save, one before an import and
// before a category goes, only the newest kept; a restore keeps the current file so that it can
// be undone, and a damaged copy is left out of the list.
#include <QtTest>

#include <QTemporaryDir>

#include "base/error_log.h"
#include "fakes/file_bytes.h"
#include "base/exception_description.h"
#include "library/data_manager.h"
#include "library/settings.h"

namespace {

constexpr double DAY = 86400;
// Noon (UTC) of 2026-03-02: a whole number of days later is a later local date in any time zone.
constexpr double START = 1772452800;

QStringList copy_names(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

std::string no_sync(const std::string&)
{
    return std::string();
}

}  // namespace

class TestBackupShelf : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    double _now = START;

    QString data_path() const { return _dir.filePath(QStringLiteral("data.json")); }
    QString backups() const { return _dir.filePath(QStringLiteral("backups")); }
    std::unique_ptr<DataManager> open_store()
    {
        return std::make_unique<DataManager>(data_path().toStdString(), [this] { return _now; }, no_sync);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(_dir.isValid());
        QDir(backups()).removeRecursively();
        QFile::remove(data_path());
        _now = START;
    }

    // Each step: days to move on, then what the store does; then the copies expected in the
    // folder, newest first, by reason and number of prompts.
    void copies_follow_the_days_the_limit_and_the_risky_operations_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("expected");
        // (A restart on the day the library was made copies it once: nothing tells that the
        // day's first save made the file.)
        QTest::newRow("one copy a day, of the file before the day's first save")
            << QStringList{"0 add", "0 add", "1 add", "0 add", "0 add", "3 add"} << 30
            << QStringList{"daily 5", "daily 2", "daily 1"};
        QTest::newRow("no save, no copy") << QStringList{"0 add", "5 read"} << 30 << QStringList{};
        QTest::newRow("only the newest are kept")
            << QStringList{"0 add", "1 add", "1 add", "1 add", "1 add", "1 add"} << 3
            << QStringList{"daily 5", "daily 4", "daily 3"};
        QTest::newRow("a copy before each import and each deleted category, even on the same day")
            << QStringList{"0 add", "1 import", "0 import", "0 delete", "0 add"} << 30
            << QStringList{"before-delete 3", "before-import 2", "before-import 1"};
        QTest::newRow("an import on a new day stands for the day's copy")
            << QStringList{"0 add", "1 import", "0 add", "1 add"} << 30
            << QStringList{"daily 3", "before-import 1"};
        QTest::newRow("a use on a new day is that day's first save")
            << QStringList{"0 add", "1 add-then-use-next-day"} << 30 << QStringList{"daily 2", "daily 1"};
        QTest::newRow("a deleted category that is not there makes no copy")
            << QStringList{"0 add", "0 delete-missing"} << 30 << QStringList{};
    }

    void copies_follow_the_days_the_limit_and_the_risky_operations()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, keep);
        QFETCH(QStringList, expected);
        const QString markdown = _dir.filePath(QStringLiteral("in.md"));
        write_bytes(markdown, QByteArray("# 编程\n## 导入\n内容\n"));
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            _now += parts[0].toInt() * DAY;
            // A new store for each step: what was copied today is known from the folder alone.
            auto store = open_store();
            nimbrel::SettingsWriter(store->settings).set_backup_keep(keep);
            const QString what = parts[1];
            if (what == QLatin1String("add"))
                store->add_prompt("p", "编程", "c");
            else if (what == QLatin1String("import"))
                store->import_markdown(markdown.toStdString());
            else if (what == QLatin1String("delete"))
                QVERIFY(store->delete_category("写作"));
            else if (what == QLatin1String("add-then-use-next-day")) {
                // The same store the next day: a use only puts its count into the last text.
                const std::string id = store->add_prompt("p", "编程", "c")["id"].get<std::string>();
                _now += DAY;
                QCOMPARE(store->increment_use(id), std::int64_t(1));
            } else if (what == QLatin1String("delete-missing"))
                QVERIFY(!store->delete_category("不存在"));
        }
        QStringList found;
        for (const nimbrel::BackupCopy& copy : open_store()->backup_copies()) {
            const QString name = QFileInfo(QString::fromStdString(copy.path)).fileName();
            const QString reason = name.section(QLatin1Char('-'), 3).section(QLatin1Char('.'), 0, 0)
                                       .remove(QRegularExpression(QStringLiteral("-\\d+$")));
            found << QStringLiteral("%1 %2").arg(reason).arg(copy.prompt_count);
        }
        QCOMPARE(found, expected);
        QCOMPARE(copy_names(backups()).size(), expected.size());
    }

    void a_copy_is_named_after_its_local_time()
    {
        open_store()->add_prompt("p", "编程", "c");
        _now += DAY;
        auto store = open_store();
        store->add_prompt("q", "编程", "c");
        const auto copies = store->backup_copies();
        QCOMPARE(copies.size(), std::size_t(1));
        QCOMPARE(copies[0].time, _now);
        const QString stamp = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(_now)).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QCOMPARE(copy_names(backups()), QStringList{QStringLiteral("data-%1-daily.json").arg(stamp)});
        // Several copies within one second keep apart.
        store->import_markdown(data_path().toStdString());
        store->import_markdown(data_path().toStdString());
        QCOMPARE(copy_names(backups()).size(), 3);
        QVERIFY(copy_names(backups()).contains(QStringLiteral("data-%1-before-import-2.json").arg(stamp)));
    }

    void a_failed_copy_is_logged_and_the_save_goes_on()
    {
        const QString log = _dir.filePath(QStringLiteral("error.log"));
        QVERIFY(nimbrel::open_error_log(log.toStdString()));
        open_store()->add_prompt("p", "编程", "c");
        write_bytes(backups(), "a file where the folder belongs");
        _now += DAY;
        auto store = open_store();
        store->add_prompt("q", "编程", "c");
        store->add_prompt("r", "编程", "c");
        QVERIFY(store->delete_category("写作"));
        QCOMPARE(open_store()->prompts.size(), std::size_t(3));
        QVERIFY(!open_store()->settings.is_null());
        const QByteArray records = read_bytes(log);
        // The day's copy is tried at each save but logged once; the copy before the deletion
        // has its own record.
        QCOMPARE(records.count("The day's backup copy of the library failed"), 1);
        QCOMPARE(records.count("A backup copy of the library failed"), 1);
        nimbrel::open_error_log(std::string());
        QFile::remove(log);
        QFile::remove(backups());
    }

    void a_restore_replaces_the_library_and_can_be_undone()
    {
        open_store()->add_prompt("old", "编程", "c");
        const QByteArray first = read_bytes(data_path());
        _now += DAY;
        auto store = open_store();
        store->add_prompt("new", "编程", "c");
        const QByteArray second = read_bytes(data_path());
        const auto copies = store->backup_copies();
        QCOMPARE(copies.size(), std::size_t(1));

        store->restore_backup(copies[0].path);
        QCOMPARE(read_bytes(data_path()), first);
        QCOMPARE(store->prompts.size(), std::size_t(1));
        QCOMPARE(store->prompts[0]["name"].get<std::string>(), std::string("old"));

        // The library as it was before the restore is the newest copy: restoring it undoes.
        const auto after = store->backup_copies();
        QCOMPARE(after.size(), std::size_t(2));
        QVERIFY(QString::fromStdString(after[0].path).contains(QLatin1String("-before-restore")));
        QCOMPARE(after[0].prompt_count, std::size_t(2));
        store->restore_backup(after[0].path);
        QCOMPARE(read_bytes(data_path()), second);
        QCOMPARE(store->prompts.size(), std::size_t(2));
        QCOMPARE(store->backup_copies().size(), std::size_t(3));
    }

    void damaged_copies_are_left_out_and_never_restored()
    {
        open_store()->add_prompt("p", "编程", "c");
        _now += DAY;
        open_store()->add_prompt("q", "编程", "c");
        const QByteArray current = read_bytes(data_path());
        const QStringList damaged{QStringLiteral("data-20990101-120000-daily.json"),
                                  QStringLiteral("data-20990102-120000-daily.json"),
                                  QStringLiteral("data-20990103-120000-daily.json"),
                                  QStringLiteral("data-20990104-120000-before-import.json")};
        write_bytes(QDir(backups()).filePath(damaged[0]), "{\"prompts\": [");
        write_bytes(QDir(backups()).filePath(damaged[1]), "[1, 2]");
        write_bytes(QDir(backups()).filePath(damaged[2]), "");
        write_bytes(QDir(backups()).filePath(damaged[3]), "{\"prompts\": 5}");
        QVERIFY(QDir(backups()).mkdir(QStringLiteral("data-20990105-120000-daily.json")));
        write_bytes(QDir(backups()).filePath(QStringLiteral("notes.json")), "{}");

        auto store = open_store();
        const auto copies = store->backup_copies();
        QCOMPARE(copies.size(), std::size_t(1));
        QCOMPARE(copies[0].prompt_count, std::size_t(1));
        for (const QString& name : damaged) {
            QVERIFY_EXCEPTION_THROWN(store->restore_backup(QDir(backups()).filePath(name).toStdString()),
                                     nimbrel::Error);
        }
        QCOMPARE(read_bytes(data_path()), current);
        QCOMPARE(store->prompts.size(), std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestBackupShelf)
#include "test_backup_shelf.moc"
