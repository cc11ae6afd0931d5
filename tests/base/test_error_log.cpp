/*
 * Checks the error log's formatting and writing: log_timestamp and format_log_record for the time
 * part, describe_current_exception for a traceback ending in the exception's type and message,
 * log_error under four threads, and safe_run catching a worker's exception. open_error_log must
 * succeed before log_error or safe_run writes, and each test opens a fresh log in its own
 * temporary directory.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "base/error_log.h"
#include "base/exception_description.h"
#include "base/safe_run.h"

class TestErrorLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timestamp_shape()
    {
        // The milliseconds follow a comma: 123 prints as ",123" and, below, 7 prints as ",007".
        const std::string stamp = nimbrel::log_timestamp(1765791000123LL);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},123$"))
                     .match(QString::fromStdString(stamp))
                     .hasMatch(),
                 stamp.c_str());
        const std::string record = nimbrel::format_log_record(1765791000007LL, "Boom");
        QVERIFY(QString::fromStdString(record).endsWith(QStringLiteral(",007 [ERROR] Boom\n")));
    }

    void description_ends_with_type_and_message()
    {
        std::string text;
        try {
            throw nimbrel::Error("disk full");
        } catch (...) {
            text = nimbrel::describe_current_exception();
        }
        // Splitting on '\n' leaves an empty last piece because the text ends with a line break, so
        // the type line is the second to last piece.
        const QStringList lines = QString::fromStdString(text).split('\n');
        QCOMPARE(lines.last(), QString());  // ends in a line break
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("nimbrel::Error: disk full"));
        // More than three pieces means a header, at least one call line, the type line and the
        // empty piece.
        QVERIFY(lines.size() > 3);          // the calls come first

        try {
            throw std::out_of_range("index 7");
        } catch (...) {
            // Given call lines replace the captured ones, so the text is exactly the header, these
            // lines and the type line.
            text = nimbrel::describe_current_exception({"  event MouseButtonRelease to QPushButton"});
        }
        QCOMPARE(QString::fromStdString(text),
                 QStringLiteral("Traceback (most recent call last):\n"
                                "  event MouseButtonRelease to QPushButton\n"
                                "std::out_of_range: index 7\n"));
    }

    void records_from_threads_never_interleave()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("error.log").toStdString();
        QVERIFY(nimbrel::open_error_log(path));
        std::vector<std::thread> threads;
        // 4 threads × 50 records × 2 lines, plus the empty piece after the final line break, gives
        // 401 pieces; any interleaving would break the line pairs checked below.
        const std::string long_message(2000, 'x');
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i)
                    nimbrel::log_error("line1\n" + long_message);
            });
        for (auto& t : threads)
            t.join();
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4 * 50 * 2 + 1);
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            QVERIFY(lines[i].endsWith(" [ERROR] line1"));
            // The second line of each record must be the whole 2000-byte message with nothing
            // mixed in.
            QCOMPARE(lines[i + 1].size(), 2000);
        }
    }

    void safe_run_logs_and_contains_the_failure()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("error.log").toStdString();
        QVERIFY(nimbrel::open_error_log(path));
        bool ok = true;
        // Runs on a worker thread, as for a listener thread; safe_run returns false when the body
        // throws and keeps the exception from leaving the thread.
        std::thread worker([&] {
            ok = nimbrel::safe_run("keyboard-listener", [] { throw std::runtime_error("gone"); });
        });
        worker.join();
        QVERIFY(!ok);
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral(" [ERROR] Thread keyboard-listener crashed:\n")));
        QVERIFY(text.endsWith(QStringLiteral("std::runtime_error: gone\n\n")));
        // One record only: the thread's name and "crashed", then the description ending in the
        // exception's type and message.
        QCOMPARE(text.count(QStringLiteral("[ERROR]")), 1);
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_error_log.moc"
