// What the hotkey costs: the keyboard callbacks, which run for every key event of the desktop,
// and the time from the second Alt release reaching the hook to the first paint of the panel it
// summons, on an X server of the benchmark's own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "hotkey/hotkey_listener.h"
#include "library/data_manager.h"
#include "panel/main_window.h"
#include "fakes/fake_key_injector.h"
#include "fakes/fake_window_system.h"
#include "fakes/input_hook_fake.h"
#include "ratio_reporter.h"

namespace platform = nimbrel::platform;

namespace {

// A listener on the fake hook whose clock always says "much later", so that no tap pairs up.
struct Rig {
    std::shared_ptr<platform::FakeInputHook> hook = std::make_shared<platform::FakeInputHook>();
    double now = 1.7e9;
    HotkeyListener listener{"double_alt", {}, hook, [this] { return now += 1.0; }};
};

void reference_clock_reading(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbrel::system_time());
}
BENCHMARK(reference_clock_reading);

// The common case: any key of ordinary typing.
void on_press_other_key(benchmark::State& state)
{
    Rig rig;
    const platform::Key key = platform::Key::character('e');
    for (auto _ : state)
        rig.listener._on_press(key);
}
BENCHMARK(on_press_other_key);

void on_release_other_key(benchmark::State& state)
{
    Rig rig;
    const platform::Key key = platform::Key::character('e');
    for (auto _ : state)
        rig.listener._on_release(key);
}
BENCHMARK(on_release_other_key);

// A clean Alt release: target test, clock reading, and the tap bookkeeping.
void on_release_alt(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        rig.listener._on_release(platform::KEY_ALT_L);
}
BENCHMARK(on_release_alt);

// With a custom combination armed every event feeds the matcher.
void on_press_with_combination(benchmark::State& state)
{
    auto hook = std::make_shared<platform::FakeInputHook>();
    HotkeyListener listener("custom", "<ctrl>+<alt>+h", hook, [] { return 0.0; });
    const platform::Key key = platform::Key::character('e');
    for (auto _ : state) {
        listener._on_press(key);
        listener._on_release(key);
    }
}
BENCHMARK(on_press_with_combination);

// Notes when widgets of the panel are painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* panel) : panel_(panel) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == panel_) {
            last = std::chrono::steady_clock::now();
            if (first < armed)
                first = last;
        }
        return false;
    }

    std::chrono::steady_clock::time_point armed{};
    std::chrono::steady_clock::time_point first{};
    std::chrono::steady_clock::time_point last{};

private:
    QWidget* panel_;
};

void write_library(const QString& path, int count)
{
    using Json = nlohmann::ordered_json;
    Json prompts = Json::array();
    for (int i = 0; i < count; ++i) {
        prompts.push_back(Json{{"id", "id-" + std::to_string(i)},
                               {"name", "提示词 " + std::to_string(i)},
                               {"content", "请用简洁的语言回答下面的问题，并给出理由。Explain step by step."},
                               {"category", "分类" + std::to_string(i % 5)},
                               {"tags", Json::array({"tag"})},
                               {"use_count", i % 7},
                               {"created_at", 1700000000.0 + i}});
    }
    Json categories = Json::array({"分类0", "分类1", "分类2", "分类3", "分类4"});
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::fromStdString(
            Json{{"categories", categories}, {"prompts", prompts}, {"settings", Json::object()}}
                .dump()));
}

void measure_summon_latency()
{
    QProcess server;
    const QByteArray display = start_xvfb(server);
    if (display.isEmpty()) {
        std::printf("summon latency: skipped (no Xvfb)\n");
        return;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "bench_hotkey";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    write_library(path, 50);
    DataManager data(path.toStdString());
    nimbrel::FakeKeyInjector keys;
    nimbrel::FakeWindowSystem windows;
    MainWindow panel(data, &keys, &windows);
    PaintWatch paints(&panel);
    app.installEventFilter(&paints);

    auto hook = std::make_shared<platform::FakeInputHook>();
    HotkeyListener listener("double_alt", {}, hook);
    // Connected first, so it notes the delivery before the panel's own slot runs.
    std::chrono::steady_clock::time_point delivered{};
    QObject::connect(listener.signal.get(), &HotkeySignal::triggered, &panel,
                     [&] { delivered = std::chrono::steady_clock::now(); });
    QObject::connect(listener.signal.get(), &HotkeySignal::triggered, &panel,
                     &MainWindow::toggle_at_cursor);
    listener.start();

    const auto run_events = [&app](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 2);
    };
    // The double tap arrives on a thread of its own, as from the hook; returns the moment
    // the second release reached the listener.
    const auto double_tap = [&hook] {
        std::chrono::steady_clock::time_point released;
        std::thread hook_thread([&] {
            hook->tap(platform::KEY_ALT_L);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            hook->press(platform::KEY_ALT_L);
            released = std::chrono::steady_clock::now();
            hook->release(platform::KEY_ALT_L);
        });
        hook_thread.join();
        return released;
    };

    const int runs = 60;
    std::vector<double> to_slot;
    std::vector<double> to_first_paint;
    std::vector<double> to_frame;
    for (int i = 0; i < runs + 5; ++i) {
        if (panel.isVisible()) {
            double_tap();
            run_events(100);
        }
        paints.armed = std::chrono::steady_clock::now();
        const auto released = double_tap();
        QElapsedTimer wait;
        wait.start();
        while (paints.first < released && wait.elapsed() < 2000)
            app.processEvents(QEventLoop::AllEvents, 1);
        // The frame is complete once the panel's widgets stop painting for a while.
        auto quiet_since = paints.last;
        do {
            quiet_since = paints.last;
            run_events(40);
        } while (paints.last != quiet_since);
        if (paints.first < released || i < 5)  // the first summons map the window: warm-up
            continue;
        using ms = std::chrono::duration<double, std::milli>;
        to_slot.push_back(ms(delivered - released).count());
        to_first_paint.push_back(ms(paints.first - released).count());
        to_frame.push_back(ms(quiet_since - released).count());
    }
    server.kill();
    server.waitForFinished(5000);
    const double frame = 1000.0 / 60.0;
    std::printf("summon latency over %zu summons of the panel (50 prompts) on Xvfb:\n",
                to_frame.size());
    std::printf("  release -> triggered on the interface thread: median %.3f ms\n",
                median(to_slot));
    std::printf("  release -> first paint of the panel:         median %.3f ms "
                "(%.2f of one 60 Hz frame, goal <= 1.00)\n",
                median(to_first_paint), median(to_first_paint) / frame);
    std::printf("  release -> last paint of that frame:         median %.3f ms (%.2f frames)\n",
                median(to_frame), median(to_frame) / frame);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_ratios("cost per event");
    measure_summon_latency();
    return 0;
}
