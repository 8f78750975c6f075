#ifndef OSTREL_BENCH_COMPARISON_H
#define OSTREL_BENCH_COMPARISON_H

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// The size of the file at `path`; -1 when there is none.
inline long long fileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Runs a program (found on PATH) and answers whether it exited with 0; its standard output goes to `out` when
// given.
inline bool runProgram(const std::vector<std::string>& arguments, std::string* out = nullptr)
{
    int pipeFds[2];
    if (out && pipe(pipeFds) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (out) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (out) {
        close(pipeFds[1]);
        char buffer[256];
        ssize_t count;
        while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            out->append(buffer, static_cast<size_t>(count));
        }
        close(pipeFds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs each contender once, each writing `output` afresh, in an order that rotates with `iteration` so that
// none always meets the disk's write-back of another. Gives each one's seconds in the contenders' order; when
// a run fails or leaves `output` other than `size` bytes, stops and gives nothing, with `failed` its index.
inline std::vector<double> timeInTurns(int iteration, const std::string& output, long long size,
                                       const std::vector<std::function<bool()>>& contenders, size_t& failed)
{
    std::vector<double> seconds(contenders.size(), 0);
    for (size_t turn = 0; turn < contenders.size(); ++turn) {
        const size_t contender = (turn + static_cast<size_t>(iteration)) % contenders.size();
        unlink(output.c_str());
        // Each run starts with the earlier one's pages written back.
        sync();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = contenders[contender]();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (!ok || fileSize(output) != size) {
            failed = contender;
            return {};
        }
        seconds[contender] = elapsed.count();
    }
    return seconds;
}

// The process's peak resident memory so far, in KiB.
inline long peakRssKiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace benchsupport

#endif
