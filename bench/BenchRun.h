#pragma once
// Timing and peak memory of one benchmarked operation, shared by the import benchmarks: the best
// time of the iterations and the memory one run adds at its peak, measured in a child process;
// and cold rounds of several sides, each run in a child process of its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace BenchRun {

// Resident memory the process holds now and at its peak, in kilobytes.
inline void ResidentKilobytes(long& current, long& peak)
{
    current = peak = 0;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        std::sscanf(line, "VmRSS: %ld", &current);
        std::sscanf(line, "VmHWM: %ld", &peak);
    }
    std::fclose(status);
}

// Running f once in a child process of its own: its time in seconds and the memory it adds at
// its peak in megabytes (the child's peak is reset to what it holds when it starts, so earlier
// runs do not count). Every run starts from the same process state: no side inherits pages,
// caches or allocator room that another run left behind. Both figures -1 when the child fails.
struct ChildFigures {
    double seconds = -1;
    double peakMegabytes = -1;
};
inline ChildFigures RunInChild(const std::function<void()>& f)
{
    ChildFigures figures;
    std::fflush(stdout);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        long start = 0, peak = 0;
        ResidentKilobytes(start, peak);
        const auto begin = std::chrono::steady_clock::now();
        f();
        ChildFigures measured;
        measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        long now = 0;
        ResidentKilobytes(now, peak);
        measured.peakMegabytes = double(peak - start) / 1024.0;
        (void)!write(pipeEnds[1], &measured, sizeof measured);
        _exit(0);
    }
    close(pipeEnds[1]);
    ChildFigures measured;
    if (read(pipeEnds[0], &measured, sizeof measured) == sizeof measured)
        figures = measured;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? figures : ChildFigures();
}

// Running a program (command[0] its path) in a child process of its own, its output thrown away:
// the wall time from start to exit in seconds and the whole process's peak resident memory in
// megabytes as wait4 reports it, so memory a driver maps counts too. The kernel carries the
// forking process's own peak into that figure, a floor under every program run this way. Both
// figures -1 when the program cannot start or fails.
inline ChildFigures RunProgram(const std::vector<std::string>& command)
{
    ChildFigures figures;
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return figures;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        figures.seconds = seconds;
        figures.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    }
    return figures;
}

// The memory running f once adds at its peak, in megabytes, measured in a child process.
inline double PeakMegabytes(const std::function<void()>& f)
{
    return RunInChild(f).peakMegabytes;
}

inline std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}
inline std::map<std::string, double>& Peaks()
{
    static std::map<std::string, double> peaks;
    return peaks;
}

inline void Run(benchmark::State& state, const std::string& name, const std::function<std::size_t()>& parse)
{
    Peaks()[name] = PeakMegabytes([&] { parse(); });
    std::size_t triangles = 0;
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        triangles = parse();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        benchmark::DoNotOptimize(triangles);
    }
    Seconds()[name] = best;
    state.counters["triangles"] = double(triangles);
    state.counters["peak_MB"] = Peaks()[name];
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Cold rounds of several sides, each side one measured run (a failed run, -1, stops the
// benchmark): per side the median time (ms) and peak memory (MB); per side after the first, the
// medians of the rounds' ratios to the first side.
inline void MeasuredRounds(benchmark::State& state, const std::vector<std::string>& names,
                           const std::vector<std::function<ChildFigures()>>& sides)
{
    std::vector<std::vector<double>> seconds(sides.size()), megabytes(sides.size()), timeRatio(sides.size()),
        memoryRatio(sides.size());
    for (auto _ : state) {
        std::vector<ChildFigures> round;
        for (const auto& side : sides)
            round.push_back(side());
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (round[i].seconds < 0 || round[0].seconds <= 0) {
                std::fprintf(stderr, "a run of %s failed\n", names[i].c_str());
                std::abort();
            }
            seconds[i].push_back(round[i].seconds);
            megabytes[i].push_back(round[i].peakMegabytes);
            timeRatio[i].push_back(round[i].seconds / round[0].seconds);
            memoryRatio[i].push_back(round[i].peakMegabytes / round[0].peakMegabytes);
        }
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
        state.counters[names[i] + "_ms"] = Median(seconds[i]) * 1000;
        state.counters[names[i] + "_MB"] = Median(megabytes[i]);
        if (i > 0) {
            state.counters["x_" + names[i]] = Median(timeRatio[i]);
            state.counters["xMB_" + names[i]] = Median(memoryRatio[i]);
        }
    }
}

// The same with each side a function run in a fresh child process (RunInChild).
inline void ColdRounds(benchmark::State& state, const std::vector<std::string>& names,
                       const std::vector<std::function<void()>>& sides)
{
    std::vector<std::function<ChildFigures()>> measured;
    for (const auto& side : sides)
        measured.push_back([&side] { return RunInChild(side); });
    MeasuredRounds(state, names, measured);
}

}  // namespace BenchRun
