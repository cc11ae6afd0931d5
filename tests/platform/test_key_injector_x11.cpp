// The paste keys on a private X server, seen by a client that holds the keyboard focus: it gets
// the key events and every change of the keyboard map in the order the server sends them.
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <memory>

#include "platform/key_injector.h"
#include "platform/private_display.h"

using nimbrel::KeyInjector;
using nimbrel::platform::Key;
using nimbrel::platform::KeyName;

namespace {

// A focused window that notes what reaches it: "map" for a change of the keyboard map, and for
// a key "+" or "-" and the key's symbol with the modifiers of that moment ("C" Control, "S"
// Shift), read through the map as the client knows it then.
class Observer {
public:
    bool open()
    {
        // A client of the core protocol alone: the server tells it of every change of the map
        // with a MappingNotify, in line with the key events.
        XkbIgnoreExtension(True);
        _dpy = XOpenDisplay(nullptr);
        if (!_dpy)
            return false;
        _window = XCreateSimpleWindow(_dpy, DefaultRootWindow(_dpy), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(_dpy, _window, KeyPressMask | KeyReleaseMask);
        XMapWindow(_dpy, _window);
        XSync(_dpy, False);
        XSetInputFocus(_dpy, _window, RevertToParent, CurrentTime);
        XSync(_dpy, False);
        return true;
    }

    ~Observer()
    {
        if (_dpy)
            XCloseDisplay(_dpy);
    }

    // Everything that arrived since the last call.
    QStringList take()
    {
        XSync(_dpy, False);
        QStringList seen;
        while (XPending(_dpy) > 0) {
            XEvent event;
            XNextEvent(_dpy, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                seen << QStringLiteral("map");
            } else if (event.type == KeyPress || event.type == KeyRelease) {
                const unsigned state = event.xkey.state;
                event.xkey.state &= ~(ControlMask | ShiftMask);
                char buffer[8] = {};
                KeySym symbol = NoSymbol;
                XLookupString(&event.xkey, buffer, sizeof buffer, &symbol, nullptr);
                QString text = QString::fromLatin1(event.type == KeyPress ? "+" : "-");
                if (state & ControlMask)
                    text += QLatin1Char('C');
                if (state & ShiftMask)
                    text += QLatin1Char('S');
                seen << text + QString::fromLatin1(XKeysymToString(symbol) ? XKeysymToString(symbol)
                                                                           : "none");
            }
        }
        return seen;
    }

    Display* display() const { return _dpy; }

private:
    Display* _dpy = nullptr;
    Window _window = 0;
};

const KeyInjector::Chord CTRL_SHIFT_V = {Key::named(KeyName::ctrl), Key::named(KeyName::shift),
                                         Key::character(U'v')};
// The chord as the focused client reads it.
const QStringList CHORD = {"+Control_L", "+CShift_L", "+CSv", "-CSv", "-CSShift_L", "-CControl_L"};

// The key events of `seen`, once it is checked that no change of the map comes among them: the
// server itself sends some ahead of the first key of a device (XTEST's keyboard takes over the
// core keyboard's map), which is harmless before the chord starts.
QStringList keys_after_maps(QStringList seen)
{
    const int first_key = seen.indexOf(QRegularExpression(QStringLiteral("^[+-]")));
    if (seen.lastIndexOf(QStringLiteral("map")) > first_key && first_key >= 0)
        return seen;  // a change of the map amid the chord: the comparison shows it
    seen.removeAll(QStringLiteral("map"));
    return seen;
}

bool set_layout(const char* layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"), {QString::fromLatin1(layout)}) == 0;
}

}  // namespace

class TestKeyInjectorX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!_display.start())
            QSKIP("Xvfb and xdotool are needed");
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            QSKIP("setxkbmap is needed");
    }

    // With a "v" on the keyboard the map is left alone.
    void latin_layout_types_the_chord_as_it_is()
    {
        QVERIFY(set_layout("us"));
        Observer observer;
        QVERIFY(observer.open());
        observer.take();
        auto keys = nimbrel::make_key_injector();
        QCOMPARE(keys->send_paste(KeyInjector::HeldModifiers::Wait, CTRL_SHIFT_V),
                 KeyInjector::Result::Ok);
        QCOMPARE(keys_after_maps(observer.take()), CHORD);
    }

    // A Russian layout has no "v": a key code is lent to it before Ctrl goes down (a client
    // that builds its keyboard state anew at a change of the map would lose the held Ctrl and
    // Shift otherwise), kept for the next paste, and given back at the end.
    void layout_without_v_lends_a_key_code_before_the_chord()
    {
        QVERIFY(set_layout("ru"));
        Observer observer;
        QVERIFY(observer.open());
        observer.take();
        auto keys = nimbrel::make_key_injector();
        QCOMPARE(keys->send_paste(KeyInjector::HeldModifiers::Wait, CTRL_SHIFT_V),
                 KeyInjector::Result::Ok);
        const QStringList first = observer.take();
        QVERIFY2(first.startsWith(QStringLiteral("map")), qPrintable(first.join(' ')));
        QCOMPARE(keys_after_maps(first), CHORD);
        // The lent code stays: the next pastes change nothing.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(keys->send_paste(KeyInjector::HeldModifiers::Wait, CTRL_SHIFT_V),
                     KeyInjector::Result::Ok);
            QCOMPARE(observer.take(), CHORD);
        }
        const KeyCode lent = XKeysymToKeycode(observer.display(), 'v');
        QVERIFY(lent != 0);
        keys.reset();
        QCOMPARE(observer.take(), QStringList{"map"});
        QCOMPARE(first_symbol(observer.display(), lent), KeySym(NoSymbol));
    }

    // A layout set while Nimbrel runs replaces the map: the lent code is found anew, and a key
    // the new layout put on the old code is not taken away at the end.
    void layout_change_replaces_the_lent_code()
    {
        QVERIFY(set_layout("ru"));
        Observer observer;
        QVERIFY(observer.open());
        auto keys = nimbrel::make_key_injector();
        QCOMPARE(keys->send_paste(KeyInjector::HeldModifiers::Wait, CTRL_SHIFT_V),
                 KeyInjector::Result::Ok);
        const KeyCode lent = XKeysymToKeycode(observer.display(), 'v');
        QVERIFY(set_layout("us"));
        observer.take();
        map_key(lent, "F13");
        QCOMPARE(keys->send_paste(KeyInjector::HeldModifiers::Wait, CTRL_SHIFT_V),
                 KeyInjector::Result::Ok);
        keys.reset();
        QCOMPARE(keys_after_maps(observer.take()), CHORD);
        QCOMPARE(QString::fromLatin1(XKeysymToString(first_symbol(observer.display(), lent))),
                 QStringLiteral("F13"));
    }

private:
    static KeySym first_symbol(Display* dpy, KeyCode code)
    {
        int per_code = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, code, 1, &per_code);
        const KeySym first = syms && per_code > 0 ? syms[0] : NoSymbol;
        if (syms)
            XFree(syms);
        return first;
    }

    // Puts `symbol` on key code `code`, as a layout of the user's could.
    static void map_key(KeyCode code, const char* symbol)
    {
        QProcess::execute(QStringLiteral("xmodmap"),
                          {QStringLiteral("-e"),
                           QStringLiteral("keycode %1 = %2").arg(code).arg(QString::fromLatin1(symbol))});
    }

    PrivateDisplay _display;
};

QTEST_GUILESS_MAIN(TestKeyInjectorX11)
#include "test_key_injector_x11.moc"
