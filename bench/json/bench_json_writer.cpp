// The writer's string paths, each through the whole writer, against nlohmann-json's dump and
// Python's json.dumps, on the store benchmarks' libraries of 10,000 and 50,000 prompts. The
// contenders take turns within each round and the table gives the median over the rounds, so that
// a change in the machine's load falls on all of them alike.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "goal_line.h"
#include "json/json.h"
#include "json/json_string_paths.h"
#include "python_reference.h"
#include "sample_library.h"

namespace {

using nimbrel::OrderedJson;

struct Contender {
    std::string name;
    // Makes the text once; returns whether it has the file's bytes.
    std::function<bool()> run;
    std::vector<double> ms;
    bool same_bytes = true;
};

double milliseconds(const std::function<bool()>& run, bool& same_bytes)
{
    const auto start = std::chrono::steady_clock::now();
    same_bytes = run() && same_bytes;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void compare(int size, int rounds)
{
    const QString path = bench::library_file(size);
    const QByteArray file = bench::file_bytes(path);
    const std::string_view bytes(file.constData(), std::size_t(file.size()));
    const OrderedJson value = nimbrel::parse_json(bytes);
    const auto paths = nimbrel::json_string_paths();

    // Into one buffer kept from write to write, as the store's file writer keeps its piece: the
    // figure is the writer's work, not the system's fresh pages.
    std::string out;
    std::vector<Contender> contenders;
    for (const nimbrel::JsonStringPath& string_path : paths) {
        const bool chosen = &string_path == &paths.back();
        contenders.push_back({std::string("Nimbrel's writer, string path: ") + string_path.name + (chosen ? " (its choice)" : ""),
                              [&, string_path] {
                                  nimbrel::use_json_string_path(string_path);
                                  out.clear();
                                  nimbrel::append_json(out, value);
                                  benchmark::DoNotOptimize(out.data());
                                  return out == bytes;
                              },
                              {}});
    }
    contenders.push_back({"nlohmann-json's dump(2)", [&] {
                              const std::string text =
                                  value.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
                              benchmark::DoNotOptimize(text.data());
                              return text == bytes;
                          },
                          {}});
    for (Contender& contender : contenders) {
        bool unused = true;
        milliseconds(contender.run, unused);  // warms the buffer and the caches
    }
    std::vector<double> python_ms;
    const std::string python_arguments = "--dumps '" + path.toStdString() + "' 3";
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& contender = contenders[(k + std::size_t(round)) % contenders.size()];
            contender.ms.push_back(milliseconds(contender.run, contender.same_bytes));
        }
        python_ms.push_back(1e3 * std::atof(bench::run_reference(python_arguments).c_str()));
    }
    nimbrel::use_json_string_path(paths.back());

    const double python = median(python_ms);
    std::printf("\n%s prompts (%.1f MB), median of %d alternating rounds:\n", bench::count_text(size).c_str(),
                double(file.size()) / 1e6, rounds);
    std::printf("  %-74s %9s %14s %11s\n", "", "ms", "json.dumps/it", "same bytes");
    for (const Contender& contender : contenders) {
        const double ms = median(contender.ms);
        std::printf("  %-74s %9.1f %13.1fx %11s\n", contender.name.c_str(), ms, ms > 0 ? python / ms : 0.0,
                    contender.same_bytes ? "yes" : "no");
    }
    std::printf("  %-74s %9.1f %14s %11s\n", "Python's json.dumps(indent=2, ensure_ascii=False)", python, "1.0x", "yes");
    std::fflush(stdout);
}

}  // namespace

// Usage: bench_json_writer [rounds at 10,000 prompts; half as many at 50,000]
int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::printf("The writer with each string path this build offers on this processor, nlohmann-json's dump and\n"
                "Python's json.dumps, writing the same library (load %s)\n", load_average().constData());
    compare(10000, rounds);
    compare(50000, std::max(1, rounds / 2));
    return 0;
}
