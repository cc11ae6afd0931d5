// The prompt list and a use, timed on a whole panel (offscreen): how the list's build and a summon
// grow with the library, and how much of a use is Nimbrel's own work.
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "library/data_manager.h"
#include "base/delay_scheduler.h"
#include "panel/main_window.h"
#include "panel/panel_probe.h"
#include "panel/prompt_item.h"
#include "fakes/fake_key_injector.h"
#include "fakes/fake_window_system.h"

using Json = nlohmann::ordered_json;

namespace {

// The median of 15 runs is the 8th time once sorted (index 7), so up to seven unusually slow or
// fast runs on either side leave it unchanged.
constexpr int RUNS = 15;

// Runs every step at once, adding up the delays it skipped.
class ImmediateScheduler : public nimbrel::DelayScheduler {
public:
    // The delay is added to skipped_ms and the step runs at once, inside the caller's call. A
    // chain of delayed steps therefore finishes before the call that started it returns, and
    // skipped_ms holds the sum of all the delays in that chain.
    void after(int ms, std::function<void()> step) override
    {
        skipped_ms += ms;
        step();
    }
    // This total grows across every call for the scheduler's whole lifetime; nothing here resets
    // it.
    int skipped_ms = 0;
};

// Notes when the last paste key went out.
class TimedKeys : public nimbrel::FakeKeyInjector {
public:
    // The use measurements restart this clock just before each click, so sent_at_ms counts from
    // the click.
    QElapsedTimer clock;
    double sent_at_ms = 0;

protected:
    // The base injector handles the release first. Only a ctrl release stamps the time, and each
    // later one overwrites the stamp, so sent_at_ms ends as the time of the last ctrl release.
    bool release(const nimbrel::platform::Key& key) override
    {
        const bool sent = FakeKeyInjector::release(key);
        if (key == nimbrel::platform::Key::named(nimbrel::platform::KeyName::ctrl))
            sent_at_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        return sent;
    }
};

// Counts the paints of the watched widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets every event go on to the widget. The filter is installed on the window
    // alone, so only paint events that the window itself receives are counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Each of the `count` records gets the id "id-<i>", a category chosen by i % 10, a use_count of i
// % 7 and its own created_at. For example, i = 23 gives id-23, category suffix 3 and use_count 2.
void write_library(const QString& path, int count)
{
    Json prompts = Json::array();
    for (int i = 0; i < count; ++i) {
        std::string content = "第" + std::to_string(i) + "条提示词：请用简洁的语言回答下面的问题，并给出理由。\n";
        content += "Explain the following text step by step, keep it short.\n补充说明 " + std::to_string(i);
        prompts.push_back(Json{{"id", "id-" + std::to_string(i)},
                               {"name", "提示词 " + std::to_string(i)},
                               {"content", content},
                               {"category", "分类" + std::to_string(i % 10)},
                               {"tags", Json::array({"tag"})},
                               {"use_count", i % 7},
                               {"created_at", 1700000000.0 + i}});
    }
    Json categories = Json::array();
    for (int i = 0; i < 10; ++i)
        categories.push_back("分类" + std::to_string(i));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(
        Json{{"categories", categories}, {"prompts", prompts}, {"settings", Json::object()}}.dump()));
}

// processEvents alone does not deliver DeferredDelete events outside an event loop. The second
// call makes sure objects queued with deleteLater are destroyed before the next timing starts.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The vector is taken by value, so sorting leaves the caller's copy untouched. For an even count
// the upper middle is returned, e.g. four values give sorted[2]. Callers always pass at least one
// value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Nanoseconds become fractional milliseconds, e.g. 2,345,678 ns gives 2.345678 ms.
double ms_since(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Members are destroyed in reverse order of declaration. probe and window therefore go before the
// fakes, the store and the directory they refer to.
struct Panel {
    explicit Panel(int count)
    {
        const QString path = dir.filePath(QStringLiteral("data.json"));
        write_library(path, count);
        data = std::make_unique<DataManager>(path.toStdString());
        window = std::make_unique<MainWindow>(*data, &keys, &windows);
        probe = std::make_unique<PanelProbe>(*window);
        window->installEventFilter(&paints);
        // Startup events are handled here so that none of them fall inside the first timed run.
        settle();
    }
    QTemporaryDir dir;
    std::unique_ptr<DataManager> data;
    TimedKeys keys;
    nimbrel::FakeWindowSystem windows;
    PaintCounter paints;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PanelProbe> probe;
};

// The median over RUNS of the time `work` takes; `after` runs untimed after each run.
template <class Work, class After>
double median_ms(Work work, After after)
{
    // Only `work` falls between start and the reading; `after` runs outside the timer.
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(ms_since(timer));
        after();
    }
    return median(times);
}

double build_ms(Panel& panel)
{
    // settle after each build carries out any deferred deletions posted during that build before
    // the next one starts.
    return median_ms([&] { panel.probe->_build_prompts(); }, [] { settle(); });
}

// The store's share of a build: the query alone.
double query_ms(Panel& panel)
{
    return median_ms(
        [&] {
            const auto found = panel.data->get_prompts(std::nullopt, std::string(), "newest");
            (void)found;
        },
        [] {});
}

// The store's share of a use: raising the count and rewriting the file.
double save_ms(Panel& panel)
{
    // Every run uses "id-0", which write_library always creates, so its count rises once per run.
    return median_ms([&] { panel.data->increment_use("id-0"); }, [] {});
}

double summon_ms(Panel& panel)
{
    return median_ms(
        [&] {
            // The counter is reset first, so the loop below waits for a paint caused by this
            // toggle. The run's time ends at the first paint the window receives, and the loop
            // does not end until one arrives.
            panel.paints.paints = 0;
            panel.window->toggle_at_cursor();
            while (panel.paints.paints == 0)
                QCoreApplication::processEvents();
        },
        [&] {
            // Hiding the panel again outside the timer makes each run start from the same hidden
            // state.
            panel.window->toggle_at_cursor();  // hide again
            settle();
        });
}

// The first layout item whose widget is a PromptItem is returned. Items without a widget give
// nullptr from qobject_cast and are skipped. When no card is found, the result is nullptr.
PromptItem* first_card(PanelProbe& window)
{
    for (int i = 0; i < window.prompt_inner()->count(); ++i)
        if (auto* card = qobject_cast<PromptItem*>(window.prompt_inner()->itemAt(i)->widget()))
            return card;
    return nullptr;
}

// From the click on "复制" to the last paste key, the delays skipped.
double use_own_work_ms(Panel& panel)
{
    ImmediateScheduler scheduler;
    // The scheduler is local, so the paste is pointed back to nullptr at the end, before the
    // scheduler goes out of scope.
    panel.probe->paste()->set_scheduler(&scheduler);
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        panel.window->toggle_at_cursor();
        settle();
        // Clearing the events makes the count check see only this run's keys.
        panel.keys.events.clear();
        panel.keys.clock.start();
        // With the immediate scheduler the whole paste chain runs inside click(), so sent_at_ms is
        // already set when click returns.
        first_card(*panel.probe)->copy_button->click();
        times.push_back(panel.keys.sent_at_ms);
        // A wrong count is only reported; the run's time is still recorded.
        if (panel.keys.events.size() != 4)
            std::fprintf(stderr, "the paste keys did not go out\n");
        settle();
    }
    panel.probe->paste()->set_scheduler(nullptr);
    return median(times);
}

// The same on the real event loop and timers, less the 150 ms wait.
double use_wall_ms(Panel& panel)
{
    std::vector<double> times;
    // Only five runs are made, since each one waits on the real timers.
    for (int run = 0; run < 5; ++run) {
        panel.window->toggle_at_cursor();
        settle();
        panel.keys.events.clear();
        panel.keys.clock.start();
        first_card(*panel.probe)->copy_button->click();
        // Each call waits up to 5 ms for events until four key events have been recorded.
        while (panel.keys.events.size() < 4)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times.push_back(panel.keys.sent_at_ms - 150.0);
        settle();
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    // The variable has to be set before QApplication is constructed, because the platform plugin
    // is chosen at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%-8s %10s %14s %10s\n", "prompts", "build ms", "of it query", "summon ms");
    std::vector<double> builds, summons;
    // Each library size gets a fresh Panel, which is destroyed at the end of its iteration.
    for (int count : {100, 1000, 10000}) {
        Panel panel(count);
        summon_ms(panel);  // warm up fonts and styles once
        builds.push_back(build_ms(panel));
        const double query = query_ms(panel);
        summons.push_back(summon_ms(panel));
        std::printf("%-8d %10.2f %14.2f %10.2f\n", count, builds.back(), query, summons.back());
    }
    // Indexes 2 and 0 hold the 10,000 and 100 rows, in the order the sizes were pushed.
    std::printf("summon ratio 10,000 / 100: %.2f (goal <= 1.5)\n", summons[2] / summons[0]);
    std::printf("build ratio 10,000 / 100:  %.2f\n", builds[2] / builds[0]);

    Panel panel(1000);
    const double own = use_own_work_ms(panel);
    const double wall = use_wall_ms(panel);
    const double save = save_ms(panel);
    std::printf("use at 1,000 prompts: own work %.2f ms (goal < 10), of it the store's count and save"
                " %.2f ms; click to keys less 150 ms on the event loop %.2f ms\n",
                own, save, wall);
    return 0;
}
