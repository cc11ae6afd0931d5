// The real program started on a data.json with nonsense in it: wrong types in every setting and
// record field, numbers far out of range. Each start must bring up the running copy (a second
// start hands its summon over to it, which it takes only from its event loop, after the panel
// was shown), with no sanitizer report and no crash, and must leave the file's bytes alone.
#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// One well-formed record, put beside each odd setting and each odd category list so that those
// rows test only their own oddity.
const QByteArray PROMPT = "{\"id\": \"c00000000001\", \"name\": \"n\", \"category\": \"a\", \"content\": \"c\", \"tags\": [], \"use_count\": 1, \"created_at\": 1700000000.0}";

// Splices the settings text in raw, so it may be any JSON value, as the list in "settings a list"
// is; the document always carries two categories and the well-formed record.
QByteArray with_settings(const QByteArray& settings)
{
    return "{\"categories\": [\"a\", \"b\"], \"prompts\": [" + PROMPT + "], \"settings\": " + settings + "}";
}

// Makes the given record text the only entry of "prompts", with two valid categories and empty
// settings.
QByteArray with_prompt(const QByteArray& prompt)
{
    return "{\"categories\": [\"a\", \"b\"], \"prompts\": [" + prompt + "], \"settings\": {}}";
}

// The child keeps the test's environment but loses both display variables and gets Qt's offscreen
// platform, so it can show its panel with no display server.
QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace

class TestStartWithOddData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every row runs in this one directory, so it must exist before anything is copied into
        // it.
        QVERIFY(_dir.isValid());
        // The program starts in this directory, so a copy of the binary placed here runs beside
        // the data.json each row writes.
        _bin = _dir.filePath(QStringLiteral("nimbrel"));
        QVERIFY(QFile::copy(QStringLiteral(NIMBREL_BIN), _bin));
        // Owner read and execute only; QFile::copy alone is not relied on to keep the execute bit.
        QVERIFY(QFile::setPermissions(_bin, QFile::ReadOwner | QFile::ExeOwner));
    }

    void starts_and_keeps_the_file_data()
    {
        // One column: the exact bytes written to data.json, which must come back unchanged after
        // both starts.
        QTest::addColumn<QByteArray>("data");
        // Each pair is a row name and settings text; "zoom beyond double" (1e999) cannot be held
        // by a double, and the huge integer does not fit any 64-bit integer.
        const std::pair<const char*, const char*> settings[] = {
            {"zoom huge", "{\"zoom\": 1e308}"},
            {"zoom beyond double", "{\"zoom\": 1e999}"},
            {"zoom negative", "{\"zoom\": -2.5}"},
            {"zoom zero", "{\"zoom\": 0}"},
            {"zoom subnormal", "{\"zoom\": 5e-324}"},
            {"zoom huge integer", "{\"zoom\": 123456789012345678901234567890}"},
            {"zoom text", "{\"zoom\": \"large\"}"},
            {"zoom list", "{\"zoom\": [1.5]}"},
            {"zoom null", "{\"zoom\": null}"},
            {"font size number", "{\"font_size\": 12}"},
            {"hotkey number", "{\"hotkey\": 3}"},
            {"custom hotkey without text", "{\"hotkey\": \"custom\", \"custom_hotkey_combo\": 42, \"custom_hotkey_label\": []}"},
            {"custom hotkey nonsense", "{\"hotkey\": \"custom\", \"custom_hotkey_combo\": \"ctrl+++shift+\"}"},
            {"flags of other types", "{\"show_use_count\": \"yes\", \"markdown_render\": 0, \"cat_click_mode\": {}, \"snap_enabled\": null, \"lightning_enabled\": [true]}"},
            {"links not a list", "{\"ai_links\": \"DeepSeek\"}"},
            {"links of other types", "{\"ai_links\": [1, null, {\"name\": 2, \"url\": []}, {\"url\": \"https://a.example\"}]}"},
            {"settings a list", "[1, 2]"},
        };
        // Rows are named "setting: <name>" so a failure shows which oddity it met.
        for (const auto& [name, value] : settings)
            QTest::addRow("setting: %s", name) << with_settings(value);
        const std::pair<const char*, const char*> records[] = {
            {"every field of another type", "{\"id\": 7, \"name\": [\"n\"], \"category\": null, \"content\": {\"a\": 1}, \"tags\": \"x\", \"use_count\": \"many\", \"created_at\": \"yesterday\"}"},
            {"tags of other types", "{\"id\": \"c1\", \"name\": \"n\", \"category\": \"a\", \"content\": \"c\", \"tags\": [1, null, [\"t\"]]}"},
            {"numbers out of range", "{\"id\": \"c1\", \"name\": \"n\", \"category\": \"a\", \"content\": \"c\", \"use_count\": 1e308, \"created_at\": -1e308}"},
            {"huge integers", "{\"id\": \"c1\", \"name\": \"n\", \"category\": \"a\", \"content\": \"c\", \"use_count\": 99999999999999999999999, \"created_at\": 99999999999999999999999}"},
            {"a record that is not a map", "\"just text\""},
            {"an empty record", "{}"},
        };
        for (const auto& [name, value] : records)
            QTest::addRow("record: %s", name) << with_prompt(value);
        // Categories and prompts of the wrong shape are whole documents, built here rather than by
        // the helpers.
        QTest::addRow("categories of other types")
            << QByteArray("{\"categories\": [1, null, \"a\", [\"b\"]], \"prompts\": [" + PROMPT + "], \"settings\": {}}");
        QTest::addRow("prompts not a list")
            << QByteArray("{\"categories\": [\"a\"], \"prompts\": {\"a\": 1}, \"settings\": {}}");
    }

    void starts_and_keeps_the_file()
    {
        QFETCH(QByteArray, data);
        const QString data_file = _dir.filePath(QStringLiteral("data.json"));
        // Removes every file but the binary, so neither data.json nor the error.log of an earlier
        // row carries over; the log read at the end then belongs to this row alone.
        for (const QString& name : QDir(_dir.path()).entryList(QDir::Files))
            if (name != QLatin1String("nimbrel"))
                QFile::remove(_dir.filePath(name));
        {
            // The inner scope closes the file, which flushes its bytes before either copy starts
            // and reads it.
            QFile file(data_file);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        }

        // Two starts: whichever takes the lock runs, the other hands its summon over to it.
        QProcess copies[2];
        // Both copies start back to back in the same directory with the same environment, so they
        // race for the lock.
        for (QProcess& copy : copies) {
            copy.setProcessEnvironment(offscreen());
            copy.setWorkingDirectory(_dir.path());
            copy.start(_bin, {});
            QVERIFY(copy.waitForStarted());
        }
        // Waits at most 60 s in all, polling each copy for 20 ms in turn until either one ends;
        // "||" skips the second wait once the first copy has finished.
        QDeadlineTimer deadline(60000);
        while (copies[0].state() == QProcess::Running && copies[1].state() == QProcess::Running
               && !deadline.hasExpired())
            copies[0].waitForFinished(20) || copies[1].waitForFinished(20);
        // The copy that has stopped is taken as the one that handed over; if both still run,
        // copies[1] is picked and the check below fails, and if both stopped, copies[1] counts as
        // running and the comparison below fails.
        QProcess& handed = copies[0].state() == QProcess::Running ? copies[1] : copies[0];
        QProcess& running = &handed == &copies[0] ? copies[1] : copies[0];
        // Both copies' error output is gathered first, so every failure message below shows it.
        const QByteArray report = running.readAllStandardError() + handed.readAllStandardError();
        // The copy that handed over must have ended by itself with exit code 0, not been killed or
        // crashed.
        QVERIFY2(handed.state() == QProcess::NotRunning && handed.exitStatus() == QProcess::NormalExit
                     && handed.exitCode() == 0,
                 report.constData());
        QCOMPARE(running.state(), QProcess::Running);
        // "runtime error" is how UBSan reports and "Sanitizer" appears in AddressSanitizer's
        // reports, so either one in the output fails the row.
        QVERIFY2(!report.contains("runtime error") && !report.contains("Sanitizer"), report.constData());
        // The running copy is killed only after the checks, and is waited for so that it is gone
        // before the file is read.
        running.kill();
        running.waitForFinished();

        QFile file(data_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte: the program may read the odd data but must not rewrite it.
        QCOMPARE(file.readAll(), data);
        QFile log(_dir.filePath(QStringLiteral("error.log")));
        // The program must have created error.log by now, so a missing log fails the row.
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray records = log.readAll();
        // Records of unhandled exceptions and fatal signals or failures fail the row; the log's
        // text becomes the failure message.
        QVERIFY2(!records.contains("Unhandled exception") && !records.contains("Fatal"), records.constData());
    }

private:
    QTemporaryDir _dir;
    QString _bin;
};

QTEST_GUILESS_MAIN(TestStartWithOddData)
#include "test_start_with_odd_data.moc"
