#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Prints, after the usual table, each benchmark's CPU time as a multiple of the one named
// "reference_clock_reading" measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            cpu_ns_.emplace_back(run.benchmark_name(), run.GetAdjustedCPUTime());
    }

    void print_ratios(const char* title) const
    {
        double reference = 0;
        for (const auto& [name, ns] : cpu_ns_) {
            if (name == "reference_clock_reading")
                reference = ns;
        }
        if (reference <= 0)
            return;
        std::printf("%s, in clock readings (reference %.1f ns):\n", title, reference);
        for (const auto& [name, ns] : cpu_ns_) {
            if (name != "reference_clock_reading")
                std::printf("  %-28s %8.2f  (%.1f ns)\n", name.c_str(), ns / reference, ns);
        }
    }

private:
    std::vector<std::pair<std::string, double>> cpu_ns_;
};
