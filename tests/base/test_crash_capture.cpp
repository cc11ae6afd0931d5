/*
 * Checks crash capture and the error log together: records for fatal signals, run_main's handling
 * of a start-up that throws, and exceptions escaping a thread. Cases that must end a process run
 * in a child made by fork. The child opens the log, installs the capture and runs the body, and
 * the parent checks the child's wait status and then reads the log file. The signal record's
 * timestamp is checked against log_timestamp in this process, since formatting it kills nothing.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "base/crash_capture.h"
#include "base/error_log.h"
#include "base/exception_description.h"

namespace {

// Returns an empty string when the file cannot be opened, so a missing log fails the content
// checks instead of the read.
QString read_log(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs `body` in a child process with the log and the crash capture installed; returns the
// child's wait status.
template <typename Body>
int run_in_child(const QString& log, Body body)
{
    // Flushes all C streams first, so output buffered before the fork is not written again by the
    // child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Keep the expected crash quiet on the test's output.
        std::freopen("/dev/null", "w", stderr);
        // The log is opened before the capture is installed, so a signal raised in the body has a
        // file to write to.
        nimbrel::open_error_log(log.toStdString());
        nimbrel::install_crash_capture();
        // If the body returns, _exit(0) ends the child at once, without exit handlers or the
        // destructors of the parent's objects that the child shares.
        body();
        ::_exit(0);
    }
    // The raw wait status is returned, for the caller to read with WIFSIGNALED and WTERMSIG.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

class TestCrashCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signal_record_matches_the_log_format_data()
    {
        QTest::addColumn<long long>("epoch_ms");
        // The current second plus 7 ms, so the milliseconds part is not zero.
        QTest::addRow("now") << static_cast<long long>(std::time(nullptr)) * 1000 + 7;
        QTest::addRow("leap day") << 1709209845123LL;  // 2024-02-29 12:30:45,123 UTC
        QTest::addRow("new year") << 1735689599999LL;  // 2024-12-31 23:59:59,999 UTC
    }

    void signal_record_matches_the_log_format()
    {
        QFETCH(long long, epoch_ms);
        // localtime_r fills tm_gmtoff, the local offset from UTC in seconds, which the record
        // takes; its timestamp must then equal log_timestamp's for the same instant.
        const std::time_t secs = static_cast<std::time_t>(epoch_ms / 1000);
        std::tm local{};
        localtime_r(&secs, &local);
        const std::string record = nimbrel::fatal_signal_record(SIGSEGV, epoch_ms, local.tm_gmtoff);
        const std::string expected =
            nimbrel::log_timestamp(epoch_ms) + " [ERROR] Fatal signal SIGSEGV:\n";
        // Only the prefix is compared, since the call lines after it differ from run to run.
        QCOMPARE(QString::fromStdString(record.substr(0, expected.size())),
                 QString::fromStdString(expected));
    }

    void fatal_signal_writes_one_record_and_keeps_the_default_action_data()
    {
        QTest::addColumn<int>("signum");
        QTest::addColumn<QString>("name");
        QTest::addRow("segv") << SIGSEGV << "SIGSEGV";
        QTest::addRow("bus") << SIGBUS << "SIGBUS";
        QTest::addRow("fpe") << SIGFPE << "SIGFPE";
        QTest::addRow("abort") << SIGABRT << "SIGABRT";
    }

    void fatal_signal_writes_one_record_and_keeps_the_default_action()
    {
        QFETCH(int, signum);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("error.log"));
        const int status = run_in_child(log, [signum] { std::raise(signum); });
        // After writing its record, the capture must let the signal's default action end the
        // child, so the child dies by that same signal.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signum);
        const QString text = read_log(log);
        // Exactly one record, and it ends with the signal's name on its last line followed by a
        // blank line.
        QCOMPARE(text.count(QStringLiteral("[ERROR]")), 1);
        QVERIFY2(text.contains(QStringLiteral(" [ERROR] Fatal signal %1:\n").arg(name)),
                 qPrintable(text));
        QVERIFY(text.endsWith(name + QStringLiteral("\n\n")));
    }

    void fatal_signal_lists_the_outermost_call_first()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("error.log"));
        run_in_child(log, [] { std::raise(SIGSEGV); });
        const QString text = read_log(log);
        // The process's entry is the outermost call, the raise that sent the signal the
        // innermost one the record shows.
        const int entry = text.indexOf(QStringLiteral("__libc_start_main"));
        // Matches "(raise+" or "(gsignal+", the "function+offset" form that glibc's
        // backtrace_symbols prints.
        const int raise = text.indexOf(QRegularExpression(QStringLiteral("\\((raise|gsignal)\\+")));
        // "entry > 0" holds because the record's timestamp and header come before any call line.
        QVERIFY2(entry > 0 && raise > entry, qPrintable(text));
    }

    void failing_start_up_writes_two_records_and_ends_with_1()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("error.log"));
        QVERIFY(nimbrel::open_error_log(log.toStdString()));
        // When the body returns normally, run_main passes its value on and writes no record, as
        // the empty log confirms.
        QCOMPARE(nimbrel::run_main([] { return 0; }), 0);
        QCOMPARE(nimbrel::run_main([] { return 3; }), 3);
        QCOMPARE(read_log(log), QString());

        std::fflush(stderr);
        // The stderr descriptor is saved and restored around freopen, so the test's own output
        // works again afterwards.
        const int saved = ::dup(STDERR_FILENO);
        std::freopen("/dev/null", "w", stderr);  // keep the expected description off the output
        const int status = nimbrel::run_main([]() -> int { throw nimbrel::Error("disk gone"); });
        // Flushed before the descriptor is restored, so the description buffered by run_main goes
        // to /dev/null and not to the test output.
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        // A throwing body makes run_main return 1 and write two records, "Fatal" first and then
        // "Unhandled exception".
        QCOMPARE(status, 1);
        const QString text = read_log(log);
        QCOMPARE(text.count(QStringLiteral("[ERROR]")), 2);
        const int fatal = text.indexOf(QStringLiteral(" [ERROR] Fatal:\nTraceback (most recent call last):\n"));
        const int unhandled = text.indexOf(QStringLiteral(" [ERROR] Unhandled exception:\nTraceback"));
        QVERIFY2(fatal >= 0 && unhandled > fatal, qPrintable(text));
        // Both records end with the same type and message line.
        QCOMPARE(text.count(QStringLiteral("nimbrel::Error: disk gone\n\n")), 2);
    }

    void exception_escaping_a_thread_is_logged_once()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("error.log"));
        const int status = run_in_child(log, [] {
            // The exception leaves the thread's function, so std::terminate runs in the child; its
            // handler's abort() is what ends the child with SIGABRT.
            std::thread([] { throw std::logic_error("listener state"); }).join();
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        const QString text = read_log(log);
        // The terminate handler's record only: its abort() adds no signal record.
        QCOMPARE(text.count(QStringLiteral("[ERROR]")), 1);
        QVERIFY2(text.contains(QStringLiteral(" [ERROR] Unhandled exception:\n")), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("std::logic_error: listener state\n\n")));
    }
};

QTEST_GUILESS_MAIN(TestCrashCapture)
#include "test_crash_capture.moc"
