#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/private_display.h"
#include "platform/x11/x_error_trap.h"

using nimbrel::platform::XConnection;
using nimbrel::platform::XErrorTrap;

namespace {

// Requests that the server refuses, each with an error of its own kind.
enum class Fault { none, bad_window, bad_atom };

int error_code_of(Fault fault)
{
    switch (fault) {
    case Fault::none: return 0;
    case Fault::bad_window: return BadWindow;
    case Fault::bad_atom: return BadAtom;
    }
    return 0;
}

// Sends the refused request without waiting for the answer.
void provoke(Display* display, Fault fault)
{
    switch (fault) {
    case Fault::none: break;
    case Fault::bad_window: XMapWindow(display, 0x1fffffff); break;
    case Fault::bad_atom: XDeleteProperty(display, DefaultRootWindow(display), 0x1fffffff); break;
    }
}

// The errors that reached the handler which was there before Nimbrel's.
std::atomic<Display*> foreign_display{nullptr};
std::atomic<int> foreign_code{0};

int foreign_handler(Display* display, XErrorEvent* event)
{
    foreign_display = display;
    foreign_code = event->error_code;
    return 0;
}

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestXErrorTrap : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateDisplay> _first;
    std::unique_ptr<PrivateDisplay> _second;

private Q_SLOTS:
    void initTestCase()
    {
        // Stands for whoever set a handler before Nimbrel's first trap (Qt, a library).
        XSetErrorHandler(&foreign_handler);
        _first = std::make_unique<PrivateDisplay>();
        _second = std::make_unique<PrivateDisplay>();
        if (!_first->start() || !_second->start()) {
            _second.reset();
            _first.reset();
        }
    }
    void cleanupTestCase()
    {
        _second.reset();
        _first.reset();
    }

    void errors_reach_the_trap_of_their_connection_data()
    {
        QTest::addColumn<Fault>("on_first");
        QTest::addColumn<Fault>("on_second");
        QTest::addRow("first refused") << Fault::bad_window << Fault::none;
        QTest::addRow("second refused") << Fault::none << Fault::bad_window;
        QTest::addRow("both refused, each its own error") << Fault::bad_window << Fault::bad_atom;
        QTest::addRow("both refused, swapped") << Fault::bad_atom << Fault::bad_window;
        QTest::addRow("none refused") << Fault::none << Fault::none;
    }
    void errors_reach_the_trap_of_their_connection()
    {
        QFETCH(Fault, on_first);
        QFETCH(Fault, on_second);
        if (!_first)
            QSKIP("needs Xvfb");
        XConnection first(_first->name().constData());
        XConnection second(_second->name().constData());
        QVERIFY(first.get() && second.get());
        XErrorTrap first_trap(first.get());
        XErrorTrap second_trap(second.get());
        provoke(first.get(), on_first);
        provoke(second.get(), on_second);
        QCOMPARE(second_trap.sync(), error_code_of(on_second));
        QCOMPARE(first_trap.sync(), error_code_of(on_first));
        QCOMPARE(first.stray_error(), 0);
        QCOMPARE(second.stray_error(), 0);
    }

    // The innermost trap of a connection takes its errors; when it ends, the one around it does.
    void nested_traps()
    {
        if (!_first)
            QSKIP("needs Xvfb");
        XConnection connection(_first->name().constData());
        QVERIFY(connection.get());
        XErrorTrap outer(connection.get());
        {
            XErrorTrap inner(connection.get());
            provoke(connection.get(), Fault::bad_window);
            QCOMPARE(inner.sync(), int(BadWindow));
            QCOMPARE(outer.first_error(), 0);
        }
        provoke(connection.get(), Fault::bad_atom);
        QCOMPARE(outer.sync(), int(BadAtom));
        // The first error is kept; later ones do not overwrite it.
        provoke(connection.get(), Fault::bad_window);
        QCOMPARE(outer.sync(), int(BadAtom));
    }

    // Errors outside every scope stay with the connection instead of ending the process, and a
    // trap's constructor keeps the errors of earlier requests out.
    void errors_outside_scopes_stay_with_the_connection()
    {
        if (!_first)
            QSKIP("needs Xvfb");
        XConnection connection(_first->name().constData());
        QVERIFY(connection.get());
        provoke(connection.get(), Fault::bad_atom);
        XErrorTrap trap(connection.get());
        QCOMPARE(trap.sync(), 0);
        QCOMPARE(connection.stray_error(), int(BadAtom));
    }

    // A connection that is not Nimbrel's keeps the handler that was there before.
    void foreign_connections_keep_their_handler()
    {
        if (!_first)
            QSKIP("needs Xvfb");
        XConnection ours(_first->name().constData());
        QVERIFY(ours.get());
        XErrorTrap trap(ours.get());
        Display* foreign = XOpenDisplay(_second->name().constData());
        QVERIFY(foreign);
        foreign_code = 0;
        provoke(foreign, Fault::bad_atom);
        XSync(foreign, False);
        QCOMPARE(foreign_display.load(), foreign);
        QCOMPARE(foreign_code.load(), int(BadAtom));
        QCOMPARE(trap.sync(), 0);
        XCloseDisplay(foreign);
    }

    // Two threads, each with a trap on its own connection, at the same time: no error crosses
    // over (one process-wide trap state would mix them up).
    void threads_keep_their_own_errors()
    {
        if (!_first)
            QSKIP("needs Xvfb");
        XConnection first(_first->name().constData());
        XConnection second(_second->name().constData());
        QVERIFY(first.get() && second.get());
        std::atomic<int> mixed{0};
        const auto hammer = [&mixed](Display* display, Fault fault) {
            for (int round = 0; round < 200; ++round) {
                XErrorTrap trap(display);
                provoke(display, fault);
                if (trap.sync() != error_code_of(fault))
                    ++mixed;
            }
        };
        std::thread a(hammer, first.get(), Fault::bad_window);
        std::thread b(hammer, second.get(), Fault::bad_atom);
        a.join();
        b.join();
        QCOMPARE(mixed.load(), 0);
        QCOMPARE(first.stray_error(), 0);
        QCOMPARE(second.stray_error(), 0);
    }

    // A server that goes away ends the calls on its connection, not the process.
    void lost_server_is_reported()
    {
        PrivateDisplay display;
        if (!display.start())
            QSKIP("needs Xvfb");
        XConnection connection(display.name().constData());
        QVERIFY(connection.get());
        display.kill();
        XErrorTrap trap(connection.get());
        provoke(connection.get(), Fault::bad_window);
        trap.sync();
        QVERIFY(trap.connection_lost());
        QVERIFY(connection.lost());
    }

    // Closing a connection whose server went away, before anything on it noticed, must not
    // crash (libXext cannot clean up a failed connection).
    void closing_after_the_server_went_away()
    {
        PrivateDisplay display;
        if (!display.start())
            QSKIP("needs Xvfb");
        auto connection = std::make_unique<XConnection>(display.name().constData());
        QVERIFY(connection->get());
        // An extension in use gives libXext a record of the connection to clean up.
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        QVERIFY(XTestQueryExtension(connection->get(), &event_base, &error_base, &major, &minor));
        display.kill();
        connection.reset();
    }
};

QTEST_GUILESS_MAIN(TestXErrorTrap)
#include "test_x_error_trap.moc"
