#ifndef OSTREL_BENCH_COMPARISON_H
#define OSTREL_BENCH_COMPARISON_H

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// Keeps each benchmark's real time per iteration, so that ours and the tool's can be compared at the end.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

// Runs the program's benchmarks, then prints how fast `ours` is against `tool` (the same work in both) beside
// the goal: the tool's time over ours.
inline int runAndCompare(int argc, char** argv, const std::string& ours, const std::string& tool, double goal)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    const auto oursTime = keeper.seconds.find(ours);
    const auto toolTime = keeper.seconds.find(tool);
    if (oursTime != keeper.seconds.end() && toolTime != keeper.seconds.end() && oursTime->second > 0) {
        const double ratio = toolTime->second / oursTime->second;
        std::cout << ours << " against " << tool << ": speed ratio " << ratio
                  << (ratio >= goal ? " (goal " : " (below the goal of ") << goal << (ratio >= goal ? " met)" : ")")
                  << std::endl;
    }
    return 0;
}

} // namespace benchsupport

#endif
