// From the second Alt release reaching the hook to the panel's finished frame on the screen, on
// an X server of the benchmark's own, at 100 to 50,000 realistic prompts. "On the screen" is
// read back from the server: the frame counts as finished when lines of pixels across the
// sidebar and the card list match a picture of the settled panel taken before.
//   bench_summon [runs per size [one size]]
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "fakes/fake_key_injector.h"
#include "fakes/fake_window_system.h"
#include "fakes/input_hook_fake.h"
#include "goal_line.h"
#include "hotkey/hotkey_listener.h"
#include "library/data_manager.h"
#include "panel/main_window.h"
#include "sample_library.h"

namespace platform = nimbrel::platform;
using Clock = std::chrono::steady_clock;

namespace {

// The pointer sits left of where the panel opens, so that no card is under it.
const QPoint POINTER(20, 400);

void run_events(QApplication& app, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 2);
}

// Vertical lines of screen pixels through the sidebar and the card list of a panel shown at
// POINTER; each grab is one round trip to the server, after everything sent before it.
class ScreenProbe {
public:
    explicit ScreenProbe(QRect container) : _container(container)
    {
        const int list_left = container.left() + MainWindow::SIDEBAR_W;
        const int list_w = container.width() - MainWindow::SIDEBAR_W;
        _xs = {container.left() + MainWindow::SIDEBAR_W / 2, list_left + 30, list_left + list_w / 2,
               list_left + list_w - 40};
    }

    std::vector<QImage> grab() const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        std::vector<QImage> lines;
        for (const int x : _xs)
            lines.push_back(screen->grabWindow(0, x, _container.top(), 1, _container.height()).toImage());
        return lines;
    }

private:
    QRect _container;
    std::vector<int> _xs;
};

struct Figures {
    double to_slot = 0;
    double to_frame = 0;
};

// Summons the panel `runs` times by a double tap on the fake hook and times each to its finished
// frame. `before` runs while the panel is hidden, after it prepared its next summon.
template <class Before>
Figures measure(QApplication& app, MainWindow& panel, platform::FakeInputHook& hook,
                const Clock::time_point& delivered, const std::vector<QImage>& settled,
                const ScreenProbe& probe, int runs, Before before)
{
    std::vector<double> to_slot;
    std::vector<double> to_frame;
    for (int i = 0; i < runs; ++i) {
        if (panel.isVisible()) {
            panel.hide();
            run_events(app, 60);
        }
        // A person summons seconds later: whatever the hide set going (the panel's preparation
        // for the next summon, deferred deletions) has run by then.
        run_events(app, MainWindow::PREPARE_SUMMON_MS + 150);
        before();
        run_events(app, 100);
        Clock::time_point released;
        std::thread tap([&] {
            hook.tap(platform::KEY_ALT_L);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            hook.press(platform::KEY_ALT_L);
            released = Clock::now();
            hook.release(platform::KEY_ALT_L);
        });
        tap.join();
        Clock::time_point finished{};
        while (Clock::now() - released < std::chrono::seconds(5)) {
            app.processEvents(QEventLoop::AllEvents);
            if (panel.isVisible() && probe.grab() == settled) {
                finished = Clock::now();
                break;
            }
        }
        if (finished == Clock::time_point{})
            continue;
        using ms = std::chrono::duration<double, std::milli>;
        to_slot.push_back(ms(delivered - released).count());
        to_frame.push_back(ms(finished - released).count());
    }
    return {median(to_slot), median(to_frame)};
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 25;
    const int only_size = argc > 2 ? std::atoi(argv[2]) : 0;
    QProcess server;
    const QByteArray display = start_xvfb(server);
    if (display.isEmpty()) {
        std::printf("summon to finished frame: skipped (no Xvfb)\n");
        return 0;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int app_argc = 1;
    char name[] = "bench_summon";
    char* app_argv[] = {name, nullptr};
    QApplication app(app_argc, app_argv);
    app.setQuitOnLastWindowClosed(false);
    const double frame_ms = 1000.0 / 60.0;

    std::printf("summon on a private Xvfb (no window manager), median of %d summons per size:\n", runs);
    for (const int size : bench::SIZES) {
        if (only_size && size != only_size)
            continue;
        auto data = bench::open_copy(size, "summon");
        nimbrel::FakeKeyInjector keys;
        nimbrel::FakeWindowSystem windows;
        MainWindow panel(*data, &keys, &windows);
        auto hook = std::make_shared<platform::FakeInputHook>();
        HotkeyListener listener("double_alt", {}, hook);
        Clock::time_point delivered{};
        // Connected first, so it notes the delivery before the panel's own slot runs.
        QObject::connect(listener.signal.get(), &HotkeySignal::triggered, &panel,
                         [&] { delivered = Clock::now(); });
        QObject::connect(listener.signal.get(), &HotkeySignal::triggered, &panel,
                         &MainWindow::toggle_at_cursor);
        listener.start();

        // The settled picture: summoned once, given time for every late paint.
        QCursor::setPos(POINTER);
        run_events(app, 50);
        panel.toggle_at_cursor();
        run_events(app, 600);
        const QRect container(panel.geometry().topLeft() + QPoint(MainWindow::SHADOW, MainWindow::SHADOW),
                              panel.size() - QSize(2 * MainWindow::SHADOW, 2 * MainWindow::SHADOW));
        const ScreenProbe probe(container);
        const std::vector<QImage> settled = probe.grab();

        const Figures prepared = measure(app, panel, *hook, delivered, settled, probe, runs, [] {});
        // A save while the panel is away (say, from the settings of the tray) leaves it nothing
        // to reuse: the summon rebuilds.
        const Figures rebuilt =
            measure(app, panel, *hook, delivered, settled, probe, std::max(3, runs / 3), [&] { data->save(); });
        const std::string prompts = bench::count_text(size) + " prompts";
        std::printf("  %s: release -> triggered on the interface thread %.3f ms\n", prompts.c_str(),
                    prepared.to_slot);
        bench::goal_line("summon to the finished frame, " + prompts,
                         bench::format("%.2f ms, %.2f of one 60 Hz frame", prepared.to_frame,
                                       prepared.to_frame / frame_ms),
                         "<= 16.7 ms", prepared.to_frame <= frame_ms);
        std::printf("  (the same after a change made while the panel was away, which rebuilds: %.2f ms,"
                    " %.2f frames)\n",
                    rebuilt.to_frame, rebuilt.to_frame / frame_ms);
        panel.hide();
        run_events(app, 20);
    }
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
