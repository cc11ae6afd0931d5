#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// Whether a run ended without a valid time (an error, or a skip). Google Benchmark 1.8 turned
// the flag Run::error_occurred into the reason Run::skipped; this is the one place that knows.
template <typename Run>
auto run_failed(const Run& run, int) -> decltype(run.skipped, bool())
{
    return run.skipped != decltype(run.skipped){};
}

template <typename Run>
bool run_failed(const Run& run, long)
{
    return run.error_occurred;
}

inline bool run_failed(const benchmark::BenchmarkReporter::Run& run)
{
    return run_failed(run, 0);
}

}  // namespace bench
