/*
 * Tests that NimbrelApplication catches exceptions that escape a clicked slot, a timer callback
 * and a queued call. It writes one [ERROR] record per exception, with a traceback and the
 * exception's type and message, and keeps the event loop running. init gives each test function
 * its own log file in one temporary directory. main builds the application object by hand, because
 * QTEST_MAIN would build a plain QApplication instead.
 */
#include <QtTest>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "base/error_log.h"
#include "base/exception_description.h"
#include "app/nimbrel_application.h"

namespace {

QString read_log(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Exceptions that escape event handlers, slots and timers are logged by the application
// object's notify, and the event loop goes on.
class TestNimbrelApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(_dir.isValid());
        // The counter gives each test function a fresh file (error-1.log, error-2.log, and so on),
        // so no counts carry over from earlier tests.
        _log = _dir.filePath(QStringLiteral("error-%1.log").arg(++_n));
        QVERIFY(nimbrel::open_error_log(_log.toStdString()));
    }

    void click_handler_failure_is_logged_once_and_the_window_keeps_working()
    {
        QWidget window;
        auto* failing = new QPushButton(QStringLiteral("fail"), &window);
        failing->setObjectName(QStringLiteral("failing"));
        auto* working = new QPushButton(QStringLiteral("work"), &window);
        working->move(0, 40);
        int clicks = 0;
        connect(failing, &QPushButton::clicked, [] { throw nimbrel::Error("no such prompt"); });
        connect(working, &QPushButton::clicked, [&clicks] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(failing, Qt::LeftButton);
        // The working button still counts its clicks after the failure, which shows the exception
        // ended only its own slot.
        QTest::mouseClick(working, Qt::LeftButton);
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(clicks, 2);

        const QString text = read_log(_log);
        QCOMPARE(text.count(QStringLiteral("[ERROR]")), 1);
        // The match starts at the space before [ERROR], so whatever precedes it on the line is
        // left open.
        QVERIFY2(text.contains(QStringLiteral(" [ERROR] Unhandled exception:\nTraceback (most recent call last):\n")),
                 qPrintable(text));
        // The error's own calls are listed, through the delivery of the click.
        QVERIFY2(text.contains(QStringLiteral("QApplication::notify")), qPrintable(text));
        // A record ends with the exception's type, its message and a blank line.
        QVERIFY(text.endsWith(QStringLiteral("nimbrel::Error: no such prompt\n\n")));

        // Clicking the failing button again logs again and still breaks nothing.
        QTest::mouseClick(failing, Qt::LeftButton);
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(clicks, 3);
        QCOMPARE(read_log(_log).count(QStringLiteral("Unhandled exception:")), 2);
    }

    void timer_and_queued_failures_name_the_delivery()
    {
        QObject receiver;
        receiver.setObjectName(QStringLiteral("receiver"));
        bool later_ran = false;
        QTimer::singleShot(0, &receiver, [] { throw std::out_of_range("row 9"); });
        QMetaObject::invokeMethod(
            &receiver, [] { throw std::invalid_argument("bad zoom"); }, Qt::QueuedConnection);
        QTimer::singleShot(0, &receiver, [&later_ran] { later_ran = true; });
        // Waiting for this last single-shot shows that the loop went on running after both failing
        // calls.
        QTRY_VERIFY(later_ran);

        const QString text = read_log(_log);
        QCOMPARE(text.count(QStringLiteral("Unhandled exception:")), 2);
        // A zero-delay singleShot may be delivered through an internal single-shot timer object or
        // to the receiver itself, so the record may name either, and both forms are accepted.
        QVERIFY2(text.contains(QStringLiteral("  event Timer to QSingleShotTimer\nstd::out_of_range: row 9\n\n")) ||
                     text.contains(QStringLiteral("to QObject \"receiver\"\nstd::out_of_range: row 9\n\n")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("  event MetaCall to QObject \"receiver\"\n"
                                              "std::invalid_argument: bad zoom\n\n")),
                 qPrintable(text));
    }

private:
    QTemporaryDir _dir;
    QString _log;
    int _n = 0;
};

int main(int argc, char** argv)
{
    NimbrelApplication app(argc, argv);
    TestNimbrelApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_nimbrel_application.moc"
