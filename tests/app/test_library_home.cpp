/*
 * Tests two things. First, how compute_app_paths reacts to places that cannot take files. Second,
 * how settle_library reconciles the data.json beside the program with the one in the fallback, so
 * that one library remains where this start keeps its files. put can backdate a file, so the newer
 * library is known by its modification time. Each row gives the contents before and after, the
 * older libraries kept as data.json.older-* files, and the one log record expected.
 */
#include <QtTest>

#include <QDateTime>
#include <QTemporaryDir>

#include "app/app_paths.h"
#include "app/library_home.h"
#include "base/error_log.h"
#include "platform/instance_lock.h"

namespace {

// A file's state in a row: absent (empty text), or its text, written `age` seconds ago.
struct FileState {
    // The file's contents; an empty array means the file is not created at all.
    QByteArray text;
    // Seconds taken from now for the modification time, so a larger age means an older file.
    int age = 0;
};

void put(const QString& path, const FileState& state)
{
    if (state.text.isEmpty())
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(state.text);
    file.flush();
    // The data is flushed first, so a buffered write cannot land after the time is set and move it
    // back to now.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-state.age),
                             QFileDevice::FileModificationTime));
}

QByteArray read(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, which the rows use to mean absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of the files set aside in `dir`, sorted.
QStringList asides(const QString& dir)
{
    QStringList texts;
    // Only set-aside libraries match the pattern; data.json and the lock file are left out.
    for (const QString& name : QDir(dir).entryList({QStringLiteral("data.json.older-*")}, QDir::Files))
        texts << QString::fromUtf8(read(QDir(dir).filePath(name)));
    texts.sort();
    return texts;
}

}  // namespace

// Lets FileState serve as a column type in the data-driven test below.
Q_DECLARE_METATYPE(FileState)

class TestLibraryHome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void error_log_that_is_a_directory_moves_the_files()
    {
        QTemporaryDir app;
        QTemporaryDir fallback;
        // A directory in the log file's place is enough to move the files, even though the folder
        // itself is writable. The reason names that path.
        QVERIFY(QDir(app.path()).mkdir(QStringLiteral("error.log")));
        const nimbrel::AppPaths paths = nimbrel::compute_app_paths(app.path(), fallback.path());
        QCOMPARE(paths.relocated_to, QDir(fallback.path()).absolutePath());
        QCOMPARE(paths.relocation_reason, app.filePath(QStringLiteral("error.log")) + QStringLiteral(" is a directory"));
        QCOMPARE(paths.LOCK_FILE, QDir(fallback.path()).filePath(QStringLiteral("data.json.lock")));
        QVERIFY(!paths.nowhere_writable);
    }

    void nowhere_writable_reads_the_newer_library()
    {
        QTemporaryDir app;
        QTemporaryDir blocked;
        put(app.filePath(QStringLiteral("data.json")), {"old", 60});
        // Neither place takes files: both hold an error.log that is a directory, and the
        // fallback also has the newer library.
        QVERIFY(QDir(app.path()).mkdir(QStringLiteral("error.log")));
        QVERIFY(QDir(blocked.path()).mkdir(QStringLiteral("error.log")));
        put(blocked.filePath(QStringLiteral("data.json")), {"new", 5});
        const nimbrel::AppPaths paths = nimbrel::compute_app_paths(app.path(), blocked.path());
        // With no place that takes files, the newer library (5 s old against 60 s) is the one
        // read. The lock goes under the temporary directory.
        QVERIFY(paths.nowhere_writable);
        QCOMPARE(paths.DATA_FILE, blocked.filePath(QStringLiteral("data.json")));
        QVERIFY(paths.LOCK_FILE.startsWith(QDir::tempPath()));
    }

    // Each row: which place this start keeps the files in, the two data.json files before
    // (absent when empty), and what is where afterwards.
    void one_library_after_settling_data()
    {
        QTest::addColumn<bool>("relocated");
        QTest::addColumn<FileState>("beside_program");
        QTest::addColumn<FileState>("in_fallback");
        QTest::addColumn<QByteArray>("library");        // data.json where this start keeps it
        QTest::addColumn<QByteArray>("other_left");     // data.json in the other place afterwards
        QTest::addColumn<QStringList>("kept_aside");    // older libraries kept, in either place
        QTest::addColumn<QString>("logged");            // part of the one log record, or empty

        const QStringList none;
        QTest::addRow("writable, only beside the program")
            << false << FileState{"A", 10} << FileState{} << QByteArray("A") << QByteArray() << none << QString();
        QTest::addRow("writable again, only in the fallback: moved back")
            << false << FileState{} << FileState{"F", 10} << QByteArray("F") << QByteArray() << none
            << QStringLiteral("was moved back to");
        QTest::addRow("writable again, same library: the copy goes")
            << false << FileState{"same", 100} << FileState{"same", 10} << QByteArray("same") << QByteArray()
            << none << QString();
        // With ages 100 and 10, the fallback's library is the newer one and becomes data.json
        // beside the program. The older "before" is kept as a data.json.older-* file, and one
        // record says the places held different libraries.
        QTest::addRow("writable again, fallback newer: it wins, the older is kept")
            << false << FileState{"before", 100} << FileState{"changed meanwhile", 10}
            << QByteArray("changed meanwhile") << QByteArray() << QStringList{"before"}
            << QStringLiteral("held different libraries");
        QTest::addRow("writable, beside the program newer: the fallback's is kept aside")
            << false << FileState{"newer", 10} << FileState{"stale", 100} << QByteArray("newer")
            << QByteArray() << QStringList{"stale"} << QStringLiteral("held different libraries");
        QTest::addRow("read-only, first time: a copy of the original")
            << true << FileState{"A", 10} << FileState{} << QByteArray("A") << QByteArray("A") << none
            << QString();
        QTest::addRow("read-only, original newer: it wins, the older copy is kept")
            << true << FileState{"edited", 10} << FileState{"old copy", 100} << QByteArray("edited")
            << QByteArray("edited") << QStringList{"old copy"} << QStringLiteral("held different libraries");
        // While relocated, a fallback copy that is already newer than the original is simply used.
        // The original stays as it is, and nothing is logged.
        QTest::addRow("read-only, fallback newer: nothing to do")
            << true << FileState{"original", 100} << FileState{"changed", 10} << QByteArray("changed")
            << QByteArray("original") << none << QString();
    }

    void one_library_after_settling()
    {
        QFETCH(bool, relocated);
        QFETCH(FileState, beside_program);
        QFETCH(FileState, in_fallback);
        QFETCH(QByteArray, library);
        QFETCH(QByteArray, other_left);
        QFETCH(QStringList, kept_aside);
        QFETCH(QString, logged);

        QTemporaryDir app;
        QTemporaryDir fallback;
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("error.log"));
        // The log lives in a third directory, so it belongs to neither place, and an empty log
        // shows that nothing was reported.
        QVERIFY(nimbrel::open_error_log(log.toStdString()));
        put(app.filePath(QStringLiteral("data.json")), beside_program);
        put(fallback.filePath(QStringLiteral("data.json")), in_fallback);

        // The folders' permissions are not what is tested here: the row says where this start
        // keeps the files.
        nimbrel::AppPaths paths = nimbrel::compute_app_paths(app.path(), fallback.path());
        // With both folders writable, the computed paths stay beside the program; a row's
        // relocation is then imposed by hand below.
        QVERIFY(paths.relocated_to.isEmpty());
        const QString here = relocated ? fallback.path() : app.path();
        const QString there = relocated ? app.path() : fallback.path();
        if (relocated) {
            paths.relocated_to = QDir(fallback.path()).absolutePath();
            paths.DATA_FILE = fallback.filePath(QStringLiteral("data.json"));
            paths.LOCK_FILE = fallback.filePath(QStringLiteral("data.json.lock"));
        }
        nimbrel::settle_library(paths);

        QCOMPARE(read(QDir(here).filePath(QStringLiteral("data.json"))), library);
        QCOMPARE(read(QDir(there).filePath(QStringLiteral("data.json"))), other_left);
        // Older libraries may be kept in either place, so both folders are searched.
        QCOMPARE(asides(app.path()) + asides(fallback.path()), kept_aside);
        const QString text = QString::fromUtf8(read(log));
        if (logged.isEmpty()) {
            QCOMPARE(text, QString());
        } else {
            // Exactly one [ERROR] record is expected, and it must contain the row's phrase.
            QCOMPARE(text.count(QStringLiteral("[ERROR]")), 1);
            QVERIFY2(text.contains(logged), qPrintable(text));
        }
    }

    void a_fallback_in_use_by_another_copy_is_left_alone()
    {
        QTemporaryDir app;
        QTemporaryDir fallback;
        QTemporaryDir logs;
        QVERIFY(nimbrel::open_error_log(logs.filePath(QStringLiteral("error.log")).toStdString()));
        put(app.filePath(QStringLiteral("data.json")), {"A", 100});
        put(fallback.filePath(QStringLiteral("data.json")), {"F", 10});
        // Holding the fallback's lock is what another running copy would do. settle_library must
        // then leave both libraries as they are and say so in the log, although the newer fallback
        // library would otherwise be moved back.
        const nimbrel::InstanceLock other_copy(fallback.filePath(QStringLiteral("data.json.lock")).toStdString());
        QCOMPARE(other_copy.state(), nimbrel::InstanceLock::State::held);
        nimbrel::settle_library(nimbrel::compute_app_paths(app.path(), fallback.path()));
        QCOMPARE(read(app.filePath(QStringLiteral("data.json"))), QByteArray("A"));
        QCOMPARE(read(fallback.filePath(QStringLiteral("data.json"))), QByteArray("F"));
        QVERIFY(read(logs.filePath(QStringLiteral("error.log"))).contains("in use by another copy"));
    }
};

QTEST_GUILESS_MAIN(TestLibraryHome)
#include "test_library_home.moc"
