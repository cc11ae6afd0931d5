/*
 * Tests compute_app_paths, which takes the program's directory and a fallback directory. When the
 * program's directory is writable, every path lies beside the program. When it is unwritable or
 * missing, only the log and data file move to the fallback, and relocated_to names it. When a
 * share/applications/nimbrel.desktop entry sits next to the bin directory, the program counts as
 * installed: it keeps its files in the fallback and gives no relocation reason.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <unistd.h>

#include "app/app_paths.h"

class TestAppPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void files_beside_the_program()
    {
        QTemporaryDir app;
        // A fallback that does not exist does no harm while the program's own directory takes
        // files.
        const nimbrel::AppPaths paths = nimbrel::compute_app_paths(app.path(), QStringLiteral("/elsewhere"));
        const QDir dir(app.path());
        QCOMPARE(paths.APP_DIR, dir.absolutePath());
        QCOMPARE(paths.LOG_FILE, dir.filePath(QStringLiteral("error.log")));
        QCOMPARE(paths.DATA_FILE, dir.filePath(QStringLiteral("data.json")));
        QCOMPARE(paths._ICO_PATH, dir.filePath(QStringLiteral("logo.ico")));
        QCOMPARE(paths._LOGO_PATH, dir.filePath(QStringLiteral("logo.png")));
        QCOMPARE(paths._SFX_FILE, dir.filePath(QStringLiteral("yx.mp3")));
        QVERIFY(paths.relocated_to.isEmpty());
    }

    void unwritable_directory_moves_log_and_data_only()
    {
        // Permission bits do not stop the superuser, so the directory would stay writable and the
        // relocation could not be seen.
        if (::geteuid() == 0)
            QSKIP("root writes everywhere");
        QTemporaryDir app;
        QTemporaryDir fallback;
        QVERIFY(QFile::setPermissions(app.path(), QFile::ReadOwner | QFile::ExeOwner));
        const nimbrel::AppPaths paths = nimbrel::compute_app_paths(app.path(), fallback.path());
        // Write permission is given back so that QTemporaryDir can remove the directory when it
        // goes out of scope.
        QFile::setPermissions(app.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(paths.relocated_to, QDir(fallback.path()).absolutePath());
        QCOMPARE(paths.LOG_FILE, QDir(fallback.path()).filePath(QStringLiteral("error.log")));
        QCOMPARE(paths.DATA_FILE, QDir(fallback.path()).filePath(QStringLiteral("data.json")));
        // The optional files are only read, so they are still looked for beside the program.
        QCOMPARE(paths._LOGO_PATH, QDir(app.path()).filePath(QStringLiteral("logo.png")));
    }

    void missing_directory_moves_log_and_data()
    {
        QTemporaryDir fallback;
        const nimbrel::AppPaths paths =
            nimbrel::compute_app_paths(fallback.filePath(QStringLiteral("gone")), fallback.path());
        QCOMPARE(paths.DATA_FILE, QDir(fallback.path()).filePath(QStringLiteral("data.json")));
    }

    // A program installed by its package keeps its files in the per-user folder from the start,
    // writable <prefix>/bin or not, and that is no relocation worth a log record.
    void an_installed_program_keeps_its_files_in_the_user_folder()
    {
        QTemporaryDir prefix;
        QTemporaryDir fallback;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/applications")));
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        // Without the desktop entry, a writable bin is an ordinary place beside the program, and
        // nothing is relocated.
        QVERIFY(nimbrel::compute_app_paths(bin, fallback.path()).relocated_to.isEmpty());

        QFile entry(prefix.filePath(QStringLiteral("share/applications/nimbrel.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.close();
        const nimbrel::AppPaths paths = nimbrel::compute_app_paths(bin, fallback.path());
        QVERIFY(paths.installed);
        QCOMPARE(paths.DATA_FILE, QDir(fallback.path()).filePath(QStringLiteral("data.json")));
        QCOMPARE(paths.LOG_FILE, QDir(fallback.path()).filePath(QStringLiteral("error.log")));
        QCOMPARE(paths.LOCK_FILE, QDir(fallback.path()).filePath(QStringLiteral("data.json.lock")));
        QCOMPARE(paths.relocated_to, QDir(fallback.path()).absolutePath());
        // relocated_to names the fallback, yet no reason is given; this is how an installed
        // program's folder differs from a relocation.
        QVERIFY(paths.relocation_reason.isEmpty());
        QVERIFY(!paths.nowhere_writable);
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
