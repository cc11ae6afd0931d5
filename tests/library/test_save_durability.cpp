// After a save has renamed the new data.json into place, the folder itself is synced, so that a
// power cut cannot undo the rename; a failing sync is a failed save like any other.
#include <QtTest>

#include <QTemporaryDir>

#include "base/exception_description.h"
#include "library/data_manager.h"
#include "platform/directory_sync.h"

class TestSaveDurability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void every_save_syncs_the_folder_of_the_file()
    {
        QTemporaryDir dir;
        std::vector<std::string> synced;
        DataManager data(dir.filePath(QStringLiteral("data.json")).toStdString(), nimbrel::system_time,
                         [&synced](const std::string& folder) {
                             synced.push_back(folder);
                             return std::string();
                         });
        data.add_category("新");
        data.save();
        QCOMPARE(synced, std::vector<std::string>(2, QDir(dir.path()).absolutePath().toStdString()));
    }

    void a_failing_sync_is_a_failed_save()
    {
        QTemporaryDir dir;
        DataManager data(dir.filePath(QStringLiteral("data.json")).toStdString(), nimbrel::system_time,
                         [](const std::string&) { return std::string("Input/output error"); });
        try {
            data.add_category("新");
            QFAIL("the save did not fail");
        } catch (const nimbrel::SaveError& error) {
            QVERIFY2(QByteArray(error.what()).endsWith("syncing its folder failed: Input/output error"),
                     error.what());
        }
        // The change stays in memory for the next save.
        QCOMPARE(data.categories.back(), std::string("新"));
    }

    void the_real_sync()
    {
        QTemporaryDir dir;
        QCOMPARE(nimbrel::sync_directory(dir.path().toStdString()), std::string());
        QVERIFY(!nimbrel::sync_directory(dir.filePath(QStringLiteral("missing")).toStdString()).empty());
    }
};

QTEST_GUILESS_MAIN(TestSaveDurability)
#include "test_save_durability.moc"
