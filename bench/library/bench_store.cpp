// The library store on libraries of realistic prompts: load, serialise, the atomic save against
// a plain write+fsync of the same bytes, and use counting. After the Google Benchmark table it
// runs reference_store.py (Python's json module on the same files) and prints the goal lines; the
// load is compared with json.loads in alternating rounds.
//   bench_store [--write-data DIR] [benchmark flags]
// With --write-data it only writes DIR/data_<n>.json for the reference script and exits.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/data_manager.h"
#include "json/json.h"
#include "bench_util.h"
#include "goal_line.h"
#include "python_reference.h"
#include "recording_reporter.h"
#include "sample_library.h"

namespace {

using bench::file_bytes;
using bench::library_file;
using bench::open_copy;

void set_bytes_counter(benchmark::State& state, int size)
{
    state.counters["MB"] = double(file_bytes(library_file(size)).size()) / 1e6;
}

void BM_Load(benchmark::State& state)
{
    const int size = int(state.range(0));
    const std::string path = library_file(size).toStdString();
    for (auto _ : state) {
        DataManager store(path);
        benchmark::DoNotOptimize(store.prompts.data());
    }
    set_bytes_counter(state, size);
}

void BM_Serialise(benchmark::State& state)
{
    const int size = int(state.range(0));
    DataManager store(library_file(size).toStdString());
    DataManager::Json data = DataManager::Json::object();
    data["categories"] = store.categories;
    data["prompts"] = store.prompts;
    data["settings"] = store.settings;
    if (QByteArray::fromStdString(nimbrel::json_text(data)) != file_bytes(library_file(size)))
        state.SkipWithError("the writer's text differs from the saved file");
    // Into one buffer kept from save to save, as the store's file writer does (it keeps the text
    // of its last write): the figure is the writer's work, not the system's fresh pages.
    std::string out;
    nimbrel::append_json(out, data);
    for (auto _ : state) {
        out.clear();
        nimbrel::append_json(out, data);
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes_counter(state, size);
}

void BM_AtomicSave(benchmark::State& state)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "save");
    for (auto _ : state)
        store->save();
    set_bytes_counter(state, size);
}

// The physical limit of a durable rewrite: the same bytes written in place and synced.
void BM_WriteFsync(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QByteArray bytes = file_bytes(library_file(size));
    const QString path = bench::scratch_path() + QStringLiteral("/plain_%1.json").arg(size);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.flush() || ::fsync(file.handle()) != 0)
            state.SkipWithError("cannot write");
    }
    set_bytes_counter(state, size);
}

void BM_IncrementUse(benchmark::State& state)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "use");
    const std::string pid = store->prompts[std::size_t(size / 2)]["id"].get<std::string>();
    // The first save after a start writes the whole library (and keeps the day's copy); the
    // uses after it are what a person waits on all day.
    store->increment_use(pid);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->increment_use(pid));
    set_bytes_counter(state, size);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int size : bench::SIZES)
        b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_Serialise)->Apply(sizes);
BENCHMARK(BM_AtomicSave)->Apply(sizes);
BENCHMARK(BM_WriteFsync)->Apply(sizes);
BENCHMARK(BM_IncrementUse)->Apply(sizes);

// Bytes the allocator has handed out and not had back, mapped blocks included.
std::size_t heap_in_use()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct StoreMemory {
    double file = 0;          // bytes of data.json
    double after_load = 0;    // the store's own holdings after loading it
    double after_use = 0;     // the same after one use
    double after_search = 0;  // after that use and a search (the search index is built then)
};

StoreMemory store_memory(int size)
{
    StoreMemory memory;
    memory.file = double(file_bytes(library_file(size)).size());
    const QString copy = bench::scratch_path() + QStringLiteral("/memory_%1.json").arg(size);
    QFile::remove(copy);
    QFile::copy(library_file(size), copy);
    const std::string path = copy.toStdString();
    const std::size_t before = heap_in_use();
    {
        auto store = std::make_unique<DataManager>(path);
        memory.after_load = double(heap_in_use() - before);
        const std::string pid = store->prompts[std::size_t(size / 2)]["id"].get<std::string>();
        store->increment_use(pid);
        memory.after_use = double(heap_in_use() - before);
        benchmark::DoNotOptimize(store->get_prompts(std::nullopt, "python"));
        memory.after_search = double(heap_in_use() - before);
    }
    return memory;
}

// Runs the reference script and returns its figures: operation -> size -> seconds.
DataManager::Json python_figures()
{
    std::string arguments = "'" + bench::scratch_path().toStdString() + "'";
    for (const int size : bench::SIZES) {
        library_file(size);
        arguments += " " + std::to_string(size);
    }
    const std::string output = bench::run_reference(arguments);
    if (output.size() < 2)
        return {};
    const std::size_t last_line = output.rfind('\n', output.size() - 2);
    std::fputs(output.substr(0, last_line + 1).c_str(), stdout);
    try {
        return nimbrel::parse_json(output.substr(last_line + 1));
    } catch (...) {
        return {};
    }
}

// The load against json.loads in alternating rounds, each the median of a few loads, so that a
// change in the machine's load between the two halves of the benchmark does not decide the ratio:
// the rounds' median ratio, with our and Python's times of that round.
struct LoadComparison {
    double ratio = 0;
    double ours = 0;
    double theirs = 0;
};

constexpr int LOAD_ROUNDS = 5;

LoadComparison interleaved_load(int size)
{
    const int repeats = size >= 10000 ? 5 : 20;
    const std::string path = library_file(size).toStdString();
    std::vector<LoadComparison> rounds;
    for (int round = 0; round < LOAD_ROUNDS; ++round) {
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            const auto start = std::chrono::steady_clock::now();
            {
                DataManager store(path);
                benchmark::DoNotOptimize(store.prompts.data());
            }
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        LoadComparison comparison;
        comparison.ours = median(times);
        comparison.theirs = std::atof(bench::run_reference("--loads '" + path + "' " + std::to_string(repeats)).c_str());
        if (comparison.theirs <= 0)
            return {};
        comparison.ratio = comparison.ours / comparison.theirs;
        rounds.push_back(comparison);
    }
    std::sort(rounds.begin(), rounds.end(),
              [](const LoadComparison& a, const LoadComparison& b) { return a.ratio < b.ratio; });
    return rounds[rounds.size() / 2];
}

void print_goals(const std::map<std::string, double>& ours, const DataManager::Json& python)
{
    auto get = [&](const std::string& name) {
        const auto it = ours.find(name);
        return it == ours.end() ? 0.0 : it->second;
    };
    auto reference = [&](const char* operation, int size) {
        const std::string key = std::to_string(size);
        return python.is_object() && python.contains(operation) && python[operation].contains(key)
                   ? python[operation][key].get<double>()
                   : 0.0;
    };
    std::printf("\nGoals:\n");
    for (const int size : bench::SIZES) {
        const std::string arg = "/" + std::to_string(size);
        const std::string prompts = bench::count_text(size) + " prompts";
        const double serialise = get("BM_Serialise" + arg);
        const double dumps = reference("dumps", size);
        const double faster = serialise > 0 ? dumps / serialise : 0;
        bench::goal_line("library to file bytes, " + prompts,
                         bench::format("%.1fx faster than json.dumps (%.2f ms against %.2f ms)", faster,
                                       serialise * 1e3, dumps * 1e3),
                         ">= 20x", faster >= 20);
        const LoadComparison load = interleaved_load(size);
        bench::goal_line("load, " + prompts,
                         bench::format("%.2fx json.loads' time (%.2f ms against %.2f ms; median of %d alternating rounds)",
                                       load.ratio, load.ours * 1e3, load.theirs * 1e3, LOAD_ROUNDS),
                         "<= 0.5x", load.ratio > 0 && load.ratio <= 0.5);
        const double use = get("BM_IncrementUse" + arg);
        const double plain = get("BM_WriteFsync" + arg);
        const double use_ratio = plain > 0 ? use / plain : 0;
        bench::goal_line("one use, " + prompts,
                         bench::format("%.2fx a plain write+fsync (%.2f ms against %.2f ms)", use_ratio,
                                       use * 1e3, plain * 1e3),
                         "<= 1.5x", use > 0 && plain > 0 && use_ratio <= 1.5);
        const StoreMemory memory = store_memory(size);
        const double ratio = memory.after_load / memory.file;
        bench::goal_line("store memory after load, " + prompts,
                         bench::format("%.2fx the file size (%.1f MB for a %.1f MB file)", ratio,
                                       memory.after_load / 1e6, memory.file / 1e6),
                         "<= 1.5x", ratio <= 1.5);
        std::printf("  (store memory after one use, %s: %.2fx the file size)\n", prompts.c_str(),
                    memory.after_use / memory.file);
        const double searched = memory.after_search / memory.file;
        bench::goal_line("store memory after a use and a search, " + prompts,
                         bench::format("%.2fx the file size (%.1f MB; the search index holds the lower-cased "
                                       "names and tags and the pinyin keys)",
                                       searched, memory.after_search / 1e6),
                         "<= 1.5x", searched <= 1.5);
        const double save = get("BM_AtomicSave" + arg);
        std::printf("  (whole atomic save, %s: %.2f ms, %.2fx a plain write+fsync)\n", prompts.c_str(),
                    save * 1e3, plain > 0 ? save / plain : 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-data") {
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        for (const int size : bench::SIZES)
            bench::write_library(QString::fromLocal8Bit(argv[2]), size);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_goals(reporter.seconds, python_figures());
    return 0;
}
