// The library store on libraries of realistic prompts: load, serialise, the atomic save against
// a plain write+fsync of the same bytes, use counting and search. After the Google Benchmark
// table it runs reference_store.py (Python's json module on the same files) and prints ratios.
//   bench_store [--write-data DIR] [benchmark flags]
// With --write-data it only writes DIR/data_<n>.json for the reference script and exits.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/data_manager.h"
#include "library/json_reader.h"
#include "library/json_writer.h"

namespace {

// The same three sizes drive benchmark registration, the reference script's arguments, the ratio
// rows and --write-data.
const int SIZES[] = {100, 1000, 10000};

const char* const ENGLISH[] = {
    "the", "prompt", "code", "review", "Python", "function", "error", "please", "write", "a",
    "summary", "of", "following", "text", "translate", "into", "English", "explain", "step", "by",
    "and", "list", "three", "examples", "Markdown", "table", "API", "refactor", "test", "cases"};
const char* const CHINESE[] = {
    "请", "帮我", "写一段", "代码", "总结", "翻译成中文", "优化", "以下", "内容", "的", "文章",
    "问题", "分析", "并给出", "建议", "用户", "需求", "简洁", "专业", "语气", "生成", "标题",
    "列出", "要点", "检查", "逻辑", "错误", "表格", "示例", "说明"};
const char* const PUNCTUATION[] = {"，", "。", ", ", ". ", "\n", "：", "\n\n- "};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For example, "帮我" is six
// bytes and counts as 2, while ", " counts as 2.
std::size_t code_points(const std::string& text)
{
    std::size_t count = 0;
    for (const unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Chinese and English words in runs, with punctuation and line breaks, to about `length` characters.
std::string make_text(std::mt19937_64& rng, std::size_t length)
{
    std::string text;
    std::size_t chars = 0;
    bool chinese = rng() % 2;
    while (chars < length) {
        const int run = 2 + int(rng() % 8);
        for (int i = 0; i < run && chars < length; ++i) {
            // English words carry a trailing space and Chinese words do not, so only the English
            // runs are space-separated.
            const std::string word = chinese ? CHINESE[rng() % std::size(CHINESE)]
                                             : std::string(ENGLISH[rng() % std::size(ENGLISH)]) + " ";
            text += word;
            chars += code_points(word);
        }
        const std::string mark = PUNCTUATION[rng() % std::size(PUNCTUATION)];
        text += mark;
        chars += code_points(mark);
        chinese = !chinese;
    }
    return text;
}

DataManager::Json make_library(int size)
{
    // The seed depends only on the size, and mt19937_64 is fully specified by the standard. The
    // same size therefore yields the same library on every call and every machine.
    std::mt19937_64 rng(20261215u + unsigned(size));
    using Json = DataManager::Json;
    Json prompts = Json::array();
    for (int i = 0; i < size; ++i) {
        Json record = Json::object();
        char id[16];
        // The low 48 bits are printed as exactly 12 zero-padded hex digits; 16 bytes hold those
        // and the terminating NUL.
        std::snprintf(id, sizeof id, "%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
        record["id"] = id;
        // Names run from 10 to 30 characters and contents from 200 to 3000.
        record["name"] = make_text(rng, 10 + rng() % 21);
        // Only the first four default categories are drawn from.
        record["category"] = DataManager::DEFAULT_CATEGORIES[rng() % 4];
        record["content"] = make_text(rng, 200 + rng() % 2801);
        Json tags = Json::array();
        // Each record gets between zero and three tags.
        for (std::uint64_t t = rng() % 4; t > 0; --t)
            tags.push_back(ENGLISH[rng() % std::size(ENGLISH)]);
        record["tags"] = tags;
        record["use_count"] = rng() % 50;
        // The whole seconds add up to 99,999,999 to the base, and the fraction has up to six
        // decimal digits below one.
        record["created_at"] = 1.7e9 + double(rng() % 100000000) + double(rng() % 1000000) / 1e6;
        prompts.push_back(std::move(record));
    }
    Json data = Json::object();
    data["categories"] = DataManager::DEFAULT_CATEGORIES;
    data["prompts"] = std::move(prompts);
    return data;
}

// Writes data_<size>.json into `folder`, then lets the store load and save it, so the file has
// its exact form.
void write_library(const QString& folder, int size)
{
    // Aborting on a failed write keeps the benchmarks from timing a missing or partial file.
    const QString path = folder + QStringLiteral("/data_%1.json").arg(size);
    const std::string text = nimbrel::json_text(make_library(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        std::abort();
    file.close();
    // The load and save rewrite the file in the store's own output, which adds the key missing
    // from make_library. BM_Serialise compares its text against this file.
    DataManager store(path.toStdString());
    store.save();
}

QTemporaryDir& scratch()
{
    // Created on first use, shared by every benchmark and the reference script, and removed at
    // program exit.
    static QTemporaryDir dir;
    return dir;
}

QString library_file(int size)
{
    // Each size is generated at most once per process. Later calls return the cached path.
    static std::map<int, QString> written;
    auto it = written.find(size);
    if (it == written.end()) {
        write_library(scratch().path(), size);
        it = written.emplace(size, scratch().path() + QStringLiteral("/data_%1.json").arg(size)).first;
    }
    return it->second;
}

// A store of its own per benchmark, loaded from a copy of the library file.
std::unique_ptr<DataManager> open_copy(int size, const char* name)
{
    // A name and size of its own keep each benchmark's saves off the shared library file. The old
    // copy is removed first because QFile::copy does not overwrite an existing file.
    const QString copy = scratch().path() + QStringLiteral("/%1_%2.json").arg(QLatin1String(name)).arg(size);
    QFile::remove(copy);
    QFile::copy(library_file(size), copy);
    return std::make_unique<DataManager>(copy.toStdString());
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void set_bytes_counter(benchmark::State& state, int size)
{
    // File size in decimal megabytes, e.g. 2,500,000 bytes gives 2.5.
    state.counters["MB"] = double(file_bytes(library_file(size)).size()) / 1e6;
}

void BM_Load(benchmark::State& state)
{
    const int size = int(state.range(0));
    const std::string path = library_file(size).toStdString();
    for (auto _ : state) {
        // Construction and destruction of the store both fall inside the timed iteration.
        DataManager store(path);
        benchmark::DoNotOptimize(store.prompts.data());
    }
    set_bytes_counter(state, size);
}

void BM_Serialise(benchmark::State& state)
{
    const int size = int(state.range(0));
    DataManager store(library_file(size).toStdString());
    // The keys are inserted in the saved file's order. The byte comparison before timing confirms
    // the timed text is exactly what the store writes.
    DataManager::Json data = DataManager::Json::object();
    data["categories"] = store.categories;
    data["prompts"] = store.prompts;
    data["settings"] = store.settings;
    if (QByteArray::fromStdString(nimbrel::json_text(data)) != file_bytes(library_file(size)))
        state.SkipWithError("the writer's text differs from the saved file");
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbrel::json_text(data));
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
    const QString path = scratch().path() + QStringLiteral("/plain_%1.json").arg(size);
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
    // The middle record is used, e.g. index 5000 of 10,000. Its count grows every iteration, but
    // only in this benchmark's copy.
    const std::string pid = store->prompts[std::size_t(size / 2)]["id"].get<std::string>();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->increment_use(pid));
    set_bytes_counter(state, size);
}

// Steady state: the lower-cased texts are cached from an earlier search.
void BM_Search(benchmark::State& state, const char* needle)
{
    const int size = int(state.range(0));
    auto store = open_copy(size, "search");
    // found is set before the loop so the counter holds the match count of the last search.
    std::size_t found = store->get_prompts(std::nullopt, needle).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(found = store->get_prompts(std::nullopt, needle).size());
    state.counters["found"] = double(found);
}

// The physical limit of a search: one memchr over all the searched text, for a byte it lacks.
void BM_ScanLimit(benchmark::State& state)
{
    const int size = int(state.range(0));
    DataManager store(library_file(size).toStdString());
    // The generated words and punctuation contain no 0x01 byte, so memchr reads every byte of this
    // string.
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
    // The search before the loop leaves save() as the only change between timed searches.
    store->get_prompts(std::nullopt, "python");
    for (auto _ : state) {
        state.PauseTiming();
        store->save();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->get_prompts(std::nullopt, "xyzzy").size());
    }
}

// The first search of a run, which lower-cases every record.
void BM_FirstSearch(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The copy and load before the search, and the destruction after it, are kept out of the
        // timing.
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
    // Each size becomes an argument, which gives names such as "BM_Load/1000". print_ratios uses
    // those names as keys.
    for (const int size : SIZES)
        b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_Serialise)->Apply(sizes);
BENCHMARK(BM_AtomicSave)->Apply(sizes);
BENCHMARK(BM_WriteFsync)->Apply(sizes);
BENCHMARK(BM_IncrementUse)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, no_match, "xyzzy")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, no_match_chinese, "鲸鱼")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, capitals, "Python")->Apply(sizes);
// Latin letters are also read as pinyin (on by default): initials, full syllables, and letters
// that spell nothing, which scan every record.
BENCHMARK_CAPTURE(BM_Search, pinyin_initials, "fy")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, pinyin_syllables, "fanyi")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, pinyin_no_match, "qxzw")->Apply(sizes);
BENCHMARK(BM_ScanLimit)->Apply(sizes);
BENCHMARK(BM_SearchAfterSave)->Apply(sizes);
// The iterations are fixed at three, since each one copies and loads a whole store outside the
// timing.
BENCHMARK(BM_FirstSearch)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_ListAll)->Apply(sizes);

// Keeps each benchmark's mean real time per iteration, in seconds, for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    // Only per-iteration runs without errors are kept, not aggregates. For example, 0.5 s
    // accumulated over 250 iterations gives 2 ms. A later run with the same name overwrites the
    // earlier one.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs the reference script and returns its figures: operation -> size -> seconds.
DataManager::Json python_figures()
{
    // The script path comes from a build-time macro. Both paths are single-quoted for the shell.
    std::string command = "python3 '" NIMBREL_REFERENCE_SCRIPT "' '" + scratch().path().toStdString() + "'";
    for (const int size : SIZES) {
        // Makes sure each library file exists before the script reads it.
        library_file(size);
        command += " " + std::to_string(size);
    }
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    if (output.size() < 2)
        return {};
    // The search starts before a trailing newline, so the last line is found and everything above
    // it is printed. With no newline, npos + 1 wraps to 0: the whole output is parsed and nothing
    // is printed.
    const std::size_t last_line = output.rfind('\n', output.size() - 2);
    std::fputs(output.substr(0, last_line + 1).c_str(), stdout);
    try {
        return nimbrel::parse_json(output.substr(last_line + 1));
    } catch (...) {
        return {};
    }
}

void print_ratios(const std::map<std::string, double>& ours, const DataManager::Json& python)
{
    // Benchmarks that were filtered out or failed read as 0.
    auto get = [&](const std::string& name) {
        const auto it = ours.find(name);
        return it == ours.end() ? 0.0 : it->second;
    };
    auto reference = [&](const char* operation, int size) {
        const std::string key = std::to_string(size);
        // The script's JSON keys sizes as strings, such as "1000".
        return python.is_object() && python.contains(operation) && python[operation].contains(key)
                   ? python[operation][key].get<double>()
                   : 0.0;
    };
    std::printf("\nRatios (goal in brackets):\n");
    for (const int size : SIZES) {
        const std::string arg = "/" + std::to_string(size);
        const double serialise = get("BM_Serialise" + arg);
        const double save = get("BM_AtomicSave" + arg);
        const double plain = get("BM_WriteFsync" + arg);
        const double load = get("BM_Load" + arg);
        const double dumps = reference("dumps", size);
        const double loads = reference("loads", size);
        // A zero denominator prints the ratio as 0 rather than dividing by it.
        std::printf("%6d prompts: serialise %.2f ms, json.dumps %.2f ms: %.1fx faster (>= 10x)\n", size,
                    serialise * 1e3, dumps * 1e3, serialise > 0 ? dumps / serialise : 0);
        std::printf("               atomic save %.2f ms, write+fsync %.2f ms: %.2fx (<= 2x)\n",
                    save * 1e3, plain * 1e3, plain > 0 ? save / plain : 0);
        std::printf("               load %.2f ms, json.loads %.2f ms: %.2fx json.loads' time (<= 1x)\n",
                    load * 1e3, loads * 1e3, loads > 0 ? load / loads : 0);
        std::printf("               increment_use %.2f ms; search (no match) %.3f ms (< 5 ms),"
                    " one memchr over the same text %.3f ms,"
                    " first search after an outside save %.3f ms\n",
                    get("BM_IncrementUse" + arg) * 1e3, get("BM_Search/no_match" + arg) * 1e3,
                    get("BM_ScanLimit" + arg) * 1e3, get("BM_SearchAfterSave" + arg) * 1e3);
        std::printf("               pinyin search: initials %.3f ms, syllables %.3f ms,"
                    " no match %.3f ms (< 5 ms)\n",
                    get("BM_Search/pinyin_initials" + arg) * 1e3,
                    get("BM_Search/pinyin_syllables" + arg) * 1e3,
                    get("BM_Search/pinyin_no_match" + arg) * 1e3);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // This mode needs exactly the flag and a directory, and the benchmarks are not run.
    if (argc == 3 && std::string(argv[1]) == "--write-data") {
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        for (const int size : SIZES)
            write_library(QString::fromLocal8Bit(argv[2]), size);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The script runs after the benchmark table, so its output follows the table.
    print_ratios(reporter.seconds, python_figures());
    return 0;
}
