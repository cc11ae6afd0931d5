// Search over libraries of realistic prompts: Latin, Chinese and capitalised needles, needles
// that match nearly everything or nothing, pinyin spellings, and the physical limit of one
// memchr over the same text. Ends with the goal lines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

#include "goal_line.h"
#include "recording_reporter.h"
#include "library/data_manager.h"
#include "sample_library.h"

namespace {

using bench::library_file;
using bench::open_copy;

// Steady state: the search index is made by an earlier search.
void BM_Search(benchmark::State& state, const char* needle)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "search");
    std::size_t found = store->get_prompts(std::nullopt, needle).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(found = store->get_prompts(std::nullopt, needle).size());
    state.counters["found"] = double(found);
}

// Two pinyin searches in turn, so that neither finds the characters the other read at each
// record (which a search keeps for the next one, as when a search is typed a letter at a time):
// the cost of reading the records' text afresh.
void BM_PinyinInTurn(benchmark::State& state)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "search_in_turn");
    const char* const needles[] = {"fanyi", "zhongwen"};
    std::size_t turn = 0;
    std::size_t found = store->get_prompts(std::nullopt, needles[1]).size();  // the index is made
    for (auto _ : state)
        benchmark::DoNotOptimize(found = store->get_prompts(std::nullopt, needles[turn++ % 2]).size());
    state.counters["found"] = double(found);
}

// The physical limit of a search: one memchr over all the searched text, for a byte it lacks.
void BM_ScanLimit(benchmark::State& state)
{
    const int size = int(state.range(0));
    DataManager store(library_file(size).toStdString());
    std::string all;
    for (const auto& record : store.prompts) {
        all += record["name"].get<std::string>();
        all += record["content"].get<std::string>();
        for (const auto& tag : record["tags"])
            all += tag.get<std::string>();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(all.data(), '\x01', all.size()));
    state.counters["MB"] = double(all.size()) / 1e6;
}

// The first search after an outside save(), which leaves the search index as it was.
void BM_SearchAfterSave(benchmark::State& state)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "search_after_save");
    store->get_prompts(std::nullopt, "python");
    for (auto _ : state) {
        state.PauseTiming();
        store->save();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->get_prompts(std::nullopt, "xyzzy").size());
    }
}

// The first search of a run, which makes the search index.
void BM_FirstSearch(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = open_copy(size, "first_search");
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->get_prompts(std::nullopt, "python").size());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_ListAll(benchmark::State& state)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "list");
    for (auto _ : state)
        benchmark::DoNotOptimize(store->get_prompts().size());
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int size : bench::SIZES)
        b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Search, no_match, "xyzzy")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, no_match_chinese, "鲸鱼")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, capitals, "Python")->Apply(sizes);
// A needle found in nearly every prompt: the sort of thousands of results dominates.
BENCHMARK_CAPTURE(BM_Search, nearly_all, "the")->Apply(sizes);
// Latin letters are also read as pinyin (on by default): initials, full syllables, and letters
// that spell nothing, which scan every record.
BENCHMARK_CAPTURE(BM_Search, pinyin_initials, "fy")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, pinyin_syllables, "fanyi")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, pinyin_no_match, "qxzw")->Apply(sizes);
BENCHMARK(BM_PinyinInTurn)->Apply(sizes);
BENCHMARK(BM_ScanLimit)->Apply(sizes);
BENCHMARK(BM_SearchAfterSave)->Apply(sizes);
BENCHMARK(BM_FirstSearch)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_ListAll)->Apply(sizes);

void print_goals(const std::map<std::string, double>& seconds)
{
    struct Row {
        const char* benchmark;
        const char* what;
        double goal_ms;
    };
    const Row rows[] = {
        {"BM_Search/no_match", "search \"xyzzy\" (no match)", 2},
        {"BM_Search/no_match_chinese", "search \"鲸鱼\" (Chinese, no match)", 2},
        {"BM_Search/capitals", "search \"Python\" (nearly all match)", 2},
        {"BM_Search/nearly_all", "search \"the\" (nearly all match)", 2},
        {"BM_Search/pinyin_initials", "pinyin search \"fy\"", 5},
        {"BM_Search/pinyin_syllables", "pinyin search \"fanyi\"", 5},
        {"BM_Search/pinyin_no_match", "pinyin search \"qxzw\" (no match)", 5},
        {"BM_PinyinInTurn", "pinyin searches \"fanyi\" and \"zhongwen\" in turn (nothing kept from the last)", 5},
    };
    std::printf("\nGoals:\n");
    for (const int size : bench::SIZES) {
        const std::string arg = "/" + std::to_string(size);
        const auto limit = seconds.find("BM_ScanLimit" + arg);
        for (const Row& row : rows) {
            const auto it = seconds.find(row.benchmark + arg);
            if (it == seconds.end())
                continue;
            const double ms = it->second * 1e3;
            bench::goal_line(std::string(row.what) + ", " + bench::count_text(size) + " prompts",
                             bench::format("%.3f ms (one memchr over the same text %.3f ms)", ms,
                                           limit == seconds.end() ? 0.0 : limit->second * 1e3),
                             bench::format("< %g ms", row.goal_ms), ms < row.goal_ms);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_goals(reporter.seconds);
    return 0;
}
