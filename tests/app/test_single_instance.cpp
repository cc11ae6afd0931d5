/*
 * Tests SingleInstance, whose claim() on a lock file has several outcomes. It answers first when
 * this copy takes the lock, and handed_over when a listening first copy receives the request and
 * emits show_requested. It answers no_answer when the holder does not answer, and unlockable when
 * the lock cannot be made. server_name derives a name from the user and the lock path.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/single_instance.h"

namespace {

// A later start, claiming from a thread of its own while `holder` answers from the event loop.
SingleInstance::Claim later_start(const QString& lock, SingleInstance& holder)
{
    // The spy exists before the thread starts, and its wait runs the event loop, which is what
    // lets holder answer the later claim.
    QSignalSpy shown(&holder, &SingleInstance::show_requested);
    SingleInstance::Claim claim = SingleInstance::Claim::first;
    std::thread later([&lock, &claim] { claim = SingleInstance(lock).claim(5000); });
    shown.wait(5000);
    later.join();
    return claim;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_differ_by_user_and_lock()
    {
        const QString a = SingleInstance::server_name(QStringLiteral("ann"), QStringLiteral("/opt/nimbrel/data.json.lock"));
        // A doubled slash yields the same name, while another user or folder yields another.
        QCOMPARE(SingleInstance::server_name(QStringLiteral("ann"), QStringLiteral("/opt/nimbrel//data.json.lock")), a);
        QVERIFY(SingleInstance::server_name(QStringLiteral("bob"), QStringLiteral("/opt/nimbrel/data.json.lock")) != a);
        QVERIFY(SingleInstance::server_name(QStringLiteral("ann"), QStringLiteral("/opt/other/data.json.lock")) != a);
    }

    void second_start_hands_over_to_the_first()
    {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("data.json.lock"));
        SingleInstance first(lock);
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        QVERIFY(first.listen());
        QSignalSpy shown(&first, &SingleInstance::show_requested);
        QCOMPARE(later_start(lock, first), SingleInstance::Claim::handed_over);
        QCOMPARE(shown.count(), 1);
    }

    void a_holder_that_never_answers_is_not_pushed_aside()
    {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("data.json.lock"));
        SingleInstance first(lock);
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        // Not listening yet (still starting, or hung): the second start waits, then gives up
        // without taking over; the first can still listen afterwards.
        SingleInstance second(lock);
        // A second object on the same lock cannot take it while first holds it, and with nobody
        // listening its claim ends in no_answer.
        QCOMPARE(second.claim(300), SingleInstance::Claim::no_answer);
        QVERIFY(first.listen());
        QCOMPARE(later_start(lock, first), SingleInstance::Claim::handed_over);
    }

    void what_a_killed_copy_left_does_not_stop_the_next_start()
    {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("data.json.lock"));
        // A child runs as the first copy (lock and socket) and dies by SIGKILL: its lock file
        // and its socket file stay behind.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            SingleInstance held(lock);
            // Any failure to become the running first copy ends the child by SIGTERM instead,
            // which the status check below rejects.
            const bool running = held.claim(0) == SingleInstance::Claim::first && held.listen();
            ::raise(running ? SIGKILL : SIGTERM);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The lock file outlives the kill, so the next claim must not take its mere existence for
        // a running copy.
        QVERIFY(QFileInfo::exists(lock));

        SingleInstance next(lock);
        QCOMPARE(next.claim(2000), SingleInstance::Claim::first);
        QVERIFY(next.listen());
        QCOMPARE(later_start(lock, next), SingleInstance::Claim::handed_over);
    }

    void copies_of_other_libraries_are_independent()
    {
        QTemporaryDir one;
        QTemporaryDir two;
        SingleInstance first(one.filePath(QStringLiteral("data.json.lock")));
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        SingleInstance other(two.filePath(QStringLiteral("data.json.lock")));
        QCOMPARE(other.claim(), SingleInstance::Claim::first);
    }

    void a_lock_that_cannot_be_made_says_why()
    {
        QTemporaryDir dir;
        // The lock's directory does not exist, so the lock file cannot be created.
        SingleInstance copy(dir.filePath(QStringLiteral("missing/data.json.lock")));
        QCOMPARE(copy.claim(), SingleInstance::Claim::unlockable);
        QVERIFY(!copy.lock_error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
