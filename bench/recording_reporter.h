#pragma once

#include <benchmark/benchmark.h>

#include "benchmark_compat.h"

#include <map>
#include <string>
#include <vector>

namespace bench {

// The usual console table, keeping each benchmark's mean real time per iteration, in seconds,
// for the goal lines printed after it.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run_failed(run) && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace bench
