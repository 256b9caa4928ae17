#pragma once
// Timing and peak memory of one benchmarked operation, shared by the import benchmarks: the best
// time of the iterations and the memory one run adds at its peak, measured in a child process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace BenchRun
