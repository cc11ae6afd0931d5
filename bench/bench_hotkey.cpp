// What the hotkey costs: the keyboard callbacks, which run for every key event of the desktop,
// and the time from the second Alt release reaching the hook to the first paint of the window
// it summons, on an X server of the benchmark's own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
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

#include "hotkey/hotkey_listener.h"
#include "platform/fake/input_hook_fake.h"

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

// The summoned window: records when it is painted after being shown.
class PaintProbe : public QWidget {
public:
    PaintProbe()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        resize(600, 420);
    }
    std::chrono::steady_clock::time_point painted{};
    bool waiting = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xFA, 0xFA, 0xFA));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Nimbrel"));
        if (waiting) {
            painted = std::chrono::steady_clock::now();
            waiting = false;
        }
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Starts Xvfb on a free display; returns the display name, or empty.
QByteArray start_xvfb(QProcess& server)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return {};
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(5000))
        return {};
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    number = number.trimmed();
    return number.isEmpty() ? QByteArray() : ":" + number;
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
    PaintProbe window;
    auto hook = std::make_shared<platform::FakeInputHook>();
    HotkeyListener listener("double_alt", {}, hook);
    listener.start();
    std::chrono::steady_clock::time_point delivered{};
    QObject::connect(listener.signal.get(), &HotkeySignal::triggered, &window, [&] {
        delivered = std::chrono::steady_clock::now();
        window.waiting = true;
        window.show();
        window.raise();
        window.activateWindow();
    });

    const int runs = 60;
    std::vector<double> to_slot;
    std::vector<double> to_paint;
    for (int i = 0; i < runs + 5; ++i) {
        window.hide();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 30)
            app.processEvents(QEventLoop::AllEvents, 5);
        // The double tap arrives on a thread of its own, as from the hook.
        std::chrono::steady_clock::time_point released;
        std::thread hook_thread([&] {
            hook->tap(platform::KEY_ALT_L);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            hook->press(platform::KEY_ALT_L);
            released = std::chrono::steady_clock::now();
            hook->release(platform::KEY_ALT_L);
        });
        hook_thread.join();
        QElapsedTimer wait;
        wait.start();
        while (window.painted < released && wait.elapsed() < 2000)
            app.processEvents(QEventLoop::AllEvents, 1);
        if (window.painted < released || i < 5)  // the first shows map the window: warm-up
            continue;
        using ms = std::chrono::duration<double, std::milli>;
        to_slot.push_back(ms(delivered - released).count());
        to_paint.push_back(ms(window.painted - released).count());
    }
    server.kill();
    server.waitForFinished(5000);
    const double frame = 1000.0 / 60.0;
    std::printf("summon latency over %zu toggles on Xvfb (plain frameless window):\n",
                to_paint.size());
    std::printf("  release -> triggered on the interface thread: median %.3f ms\n",
                median(to_slot));
    std::printf("  release -> first paint of the window:        median %.3f ms "
                "(%.2f of one 60 Hz frame, goal <= 1.00)\n",
                median(to_paint), median(to_paint) / frame);
}

}  // namespace

// Prints each callback's cost as a multiple of one clock reading measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            cpu_ns_.emplace_back(run.benchmark_name(), run.GetAdjustedCPUTime());
    }

    void print_ratios() const
    {
        double reference = 0;
        for (const auto& [name, ns] : cpu_ns_) {
            if (name == "reference_clock_reading")
                reference = ns;
        }
        if (reference <= 0)
            return;
        std::printf("cost per event, in clock readings (reference %.1f ns):\n", reference);
        for (const auto& [name, ns] : cpu_ns_) {
            if (name != "reference_clock_reading")
                std::printf("  %-28s %.2f\n", name.c_str(), ns / reference);
        }
    }

private:
    std::vector<std::pair<std::string, double>> cpu_ns_;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_ratios();
    measure_summon_latency();
    return 0;
}
