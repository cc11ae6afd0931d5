// The Markdown converter on a 100 KB and a 1 MB prompt (the larger should take at most 12 times
// as long: the conversion is linear), and the import of a backup of 10,000 prompts (goal: under
// one second, the final save included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "library/data_manager.h"
#include "popups/md_to_html.h"

namespace {

// A prompt of about `chars` characters that exercises every rule, Chinese text included.
QString sample_prompt(int chars)
{
    const QString block = QStringLiteral(
        "## 任务说明\n"
        "你是一名 **资深工程师**，请用 *简洁* 的语言回答，保留 `snake_case_name` 这样的标识符。\n"
        "- 第一点：__重要__ 的内容\n"
        "  - 缩进的 ~~旧~~ 新条目\n"
        "07. 带前导零的编号 <tag> & 符号\n"
        "\n"
        "```python\n"
        "def f(a, b):\n"
        "    return a < b and a_b_c\n"
        "```\n"
        "---\n"
        "Plain line with _italic_ words, a**b**c and `code with *stars*`.\n");
    QString text;
    text.reserve(chars + block.size());
    while (text.size() < chars)
        text += block;
    return text;
}

// One long line of markers that never pair up: italic underscores that no closing one follows,
// lone tildes and one early asterisk. A scanner that retried every opening marker would be
// quadratic here.
QString unpaired_markers(int chars)
{
    QString text = QStringLiteral("*");
    text.reserve(chars + 8);
    while (text.size() < chars)
        text += QStringLiteral(" _a~");
    return text;
}

void BM_md_to_html(benchmark::State& state)
{
    const QString text = sample_prompt(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbrel::md_to_html(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_md_to_html)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_md_to_html_unpaired(benchmark::State& state)
{
    const QString text = unpaired_markers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbrel::md_to_html(text));
}
BENCHMARK(BM_md_to_html_unpaired)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

std::string backup_text(int prompts)
{
    const char* const categories[] = {"编程", "写作", "生活", "常用", "翻译"};
    std::string text;
    for (int c = 0; c < 5; ++c) {
        text += std::string("# ") + categories[c] + "\n\n";
        for (int i = c; i < prompts; i += 5) {
            const std::string n = std::to_string(i);
            text += "## 提示词 " + n + "  `标签" + n + "` `tag` `x`\n\n";
            text += "请把下面的内容翻译成英文，并保持格式。\n第 " + n + " 条的第二行。\n\n";
        }
        text += '\n';
    }
    return text;
}

void BM_import_markdown(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string backup = dir.filePath(QStringLiteral("backup.md")).toStdString();
    const std::string data_file = dir.filePath(QStringLiteral("data.json")).toStdString();
    {
        QFile file(QString::fromStdString(backup));
        file.open(QIODevice::WriteOnly);
        const std::string text = backup_text(int(state.range(0)));
        file.write(text.data(), qint64(text.size()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QString::fromStdString(data_file));
        DataManager store(data_file);
        state.ResumeTiming();
        if (store.import_markdown(backup) != state.range(0))
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_import_markdown)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Remembers the median real and CPU time of every benchmark to print the ratios after the usual
// table. The CPU time is the steadier figure on a machine shared with other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name + "/" + run.run_name.args] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
    std::map<std::string, Times> times;
};

void print_ratio(const RatioReporter& reporter, const std::string& name)
{
    const auto small = reporter.times.find(name + "/100000");
    const auto large = reporter.times.find(name + "/1000000");
    if (small != reporter.times.end() && large != reporter.times.end())
        std::printf("%s: 1 MB / 100 KB = %.2f CPU, %.2f real (goal: at most 12)\n", name.c_str(),
                    large->second.cpu / small->second.cpu, large->second.real / small->second.real);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratio(reporter, "BM_md_to_html");
    print_ratio(reporter, "BM_md_to_html_unpaired");
    const auto import = reporter.times.find("BM_import_markdown/10000");
    if (import != reporter.times.end())
        std::printf("import of 10,000 prompts: %.1f ms CPU, %.1f ms real (goal: under 1000 ms)\n",
                    import->second.cpu, import->second.real);
    return 0;
}
