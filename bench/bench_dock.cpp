// Docking's costs: one slide step and one poll of the pointer against a clock reading, and whole
// slides on the real event loop and timers, tick by tick, against the slide timer's 16 ms; on an
// X server of the benchmark's own when Xvfb is there (offscreen otherwise).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "base/delay_scheduler.h"
#include "panel/dock_controller.h"
#include "panel/dock_geometry.h"
#include "ratio_reporter.h"

using nimbrel::DockController;
using nimbrel::Point;
using nimbrel::Rect;

namespace {

const Rect SCREEN{0, 0, 1920, 1080};
constexpr double FRAME_MS = 1000.0 / 60.0;

// The real timers, noting the moment of every tick that moved the watched window: the ticks
// of a slide.
class TickWatch : public nimbrel::DelayScheduler {
public:
    std::unique_ptr<nimbrel::RepeatingTimer> every(int ms, std::function<void()> tick) override
    {
        return DelayScheduler::every(ms, [this, tick = std::move(tick)] {
            const QPoint before = watched->pos();
            tick();
            if (watched->pos() != before)
                ticks.push_back(std::chrono::steady_clock::now());
        });
    }
    QWidget* watched = nullptr;
    std::vector<std::chrono::steady_clock::time_point> ticks;
};

// A frameless window of the panel's size at zoom 1.
struct Panel {
    QWidget window{nullptr, Qt::FramelessWindowHint | Qt::Tool};
    TickWatch scheduler;
    Point pointer{1000, 500};
    DockController dock{&window, scheduler, [this] { return pointer; },
                        [] { return nimbrel::Monitors{{"only", SCREEN, SCREEN, true}}; }};

    Panel()
    {
        scheduler.watched = &window;
        window.setFixedSize(612, 712);
        window.move(40, 180);
        window.show();
    }
};

void reference_clock_reading(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(reference_clock_reading);

void slide_step(benchmark::State& state)
{
    Point at{-16, 200};
    const Point target{-606, 200};
    for (auto _ : state) {
        const nimbrel::SlideStep step = nimbrel::slide_step(at, target);
        at = step.done ? Point{-16, 200} : step.to;
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(slide_step);

// A tick moves the window: the step and Qt's move of a top-level window.
void slide_tick(benchmark::State& state)
{
    Panel panel;
    int i = 0;
    for (auto _ : state) {
        panel.dock.slide_to((i++ & 1) ? 40 : 400, 180);
        panel.dock.slide_tick();
    }
}
BENCHMARK(slide_tick);

// A poll while docked and shown with the pointer over the panel: nothing to do but look.
void dock_poll(benchmark::State& state)
{
    Panel panel;
    panel.dock.dock_to(QStringLiteral("left"));
    panel.pointer = {200, 400};
    for (auto _ : state)
        panel.dock.poll();
}
BENCHMARK(dock_poll);

// Runs the event loop until the slide has stopped; returns the intervals between its ticks,
// the first counted from the start of the slide.
std::vector<double> run_slide(Panel& panel, bool away)
{
    panel.scheduler.ticks.clear();
    const auto started = std::chrono::steady_clock::now();
    if (away)
        panel.dock.slide_hide();
    else
        panel.dock.slide_show();
    while (panel.dock.sliding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::vector<double> gaps;
    auto previous = started;
    for (const auto& tick : panel.scheduler.ticks) {
        gaps.push_back(std::chrono::duration<double, std::milli>(tick - previous).count());
        previous = tick;
    }
    return gaps;
}

void measure_slides()
{
    Panel panel;
    panel.dock.dock_to(QStringLiteral("left"));
    // Over the shown panel and away from the edge: the polls neither send it away nor bring it
    // back on their own.
    panel.pointer = {300, 500};

    const int slides = 20;
    std::vector<double> all_gaps;
    std::vector<double> worst;
    std::vector<double> durations;
    std::size_t ticks = 0;
    for (int i = 0; i < slides + 2; ++i) {
        const std::vector<double> gaps = run_slide(panel, i % 2 == 0);
        if (i < 2 || gaps.empty())
            continue;  // warm-up
        ticks = gaps.size();
        all_gaps.insert(all_gaps.end(), gaps.begin(), gaps.end());
        worst.push_back(*std::max_element(gaps.begin(), gaps.end()));
        double total = 0;
        for (double gap : gaps)
            total += gap;
        durations.push_back(total);
    }
    if (worst.empty()) {
        std::printf("whole slides: none ran\n");
        return;
    }
    const double max_gap = *std::max_element(worst.begin(), worst.end());
    const double goal = 16.0 + FRAME_MS;
    const auto late = std::count_if(all_gaps.begin(), all_gaps.end(),
                                    [goal](double gap) { return gap > goal; });
    std::sort(all_gaps.begin(), all_gaps.end());
    const double p95 = all_gaps[all_gaps.size() * 95 / 100];
    const QByteArray load = load_average();
    std::printf("%d whole slides of a 612 px wide panel (away and back), %zu ticks each "
                "(load average %s):\n",
                slides, ticks, load.constData());
    std::printf("  tick interval: median %.2f ms (%.2f of the 16 ms timer), 95th percentile "
                "%.2f ms, worst %.2f ms\n",
                median(all_gaps), median(all_gaps) / 16.0, p95, max_gap);
    std::printf("  ticks later than 16 ms + one frame (%.1f ms): %lld of %zu (goal 0 on an idle "
                "machine)\n",
                goal, static_cast<long long>(late), all_gaps.size());
    std::printf("  whole slide: median %.1f ms (%.2f of %zu ticks at 16 ms)\n", median(durations),
                median(durations) / (16.0 * static_cast<double>(ticks)), ticks);
}

}  // namespace

int main(int argc, char** argv)
{
    QProcess server;
    const QByteArray display = start_xvfb(server);
    if (display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    std::printf("windows on %s\n", display.isEmpty() ? "the offscreen platform" : "Xvfb");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_ratios("cost of one step (goal well under 1 ms)");
    measure_slides();
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
