#include <QtTest>

#include <QTemporaryDir>
#include <thread>

#include "app/single_instance.h"

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_differ_by_user_and_directory()
    {
        const QString a = SingleInstance::server_name(QStringLiteral("ann"), QStringLiteral("/opt/nimbrel"));
        QCOMPARE(SingleInstance::server_name(QStringLiteral("ann"), QStringLiteral("/opt/nimbrel/")), a);
        QVERIFY(SingleInstance::server_name(QStringLiteral("bob"), QStringLiteral("/opt/nimbrel")) != a);
        QVERIFY(SingleInstance::server_name(QStringLiteral("ann"), QStringLiteral("/opt/other")) != a);
    }

    void second_start_hands_over_to_the_first()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(!first.hand_over(200));  // nobody runs yet
        QVERIFY(first.listen());
        QSignalSpy shown(&first, &SingleInstance::show_requested);

        bool handed = false;
        // The second copy blocks while it talks; the first answers from its event loop.
        std::thread second([&dir, &handed] {
            SingleInstance other(dir.path());
            handed = other.hand_over(3000);
        });
        QVERIFY(shown.wait(5000));
        second.join();
        QVERIFY(handed);
        QCOMPARE(shown.count(), 1);
    }

    void copies_in_other_directories_are_independent()
    {
        QTemporaryDir one;
        QTemporaryDir two;
        SingleInstance first(one.path());
        QVERIFY(first.listen());
        SingleInstance other(two.path());
        QVERIFY(!other.hand_over(200));
        QVERIFY(other.listen());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
