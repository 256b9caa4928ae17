#pragma once
// Shared by the benchmark programs: the cores they run on, their main, cold runs (this program
// started afresh, exec and not fork, for one measured operation), rounds of several sides in
// alternating order, cold or warm, and the memory an operation adds to a loaded process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace BenchRun {

// The programs' own files go into the folder TMPDIR names (else /tmp), so that scripts/bench.sh can
// give each program a folder of its own and remove whatever a program it had to stop left behind.
// A name there: prefix and a unique ending for mkdtemp or mkstemp to fill in.
inline std::string TemporaryPattern(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
}

// A new private folder there; its path, empty when it cannot be made.
inline std::string TemporaryFolder(const std::string& prefix)
{
    std::string pattern = TemporaryPattern(prefix);
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// A new empty file there; its path, empty when it cannot be made.
inline std::string TemporaryFile(const std::string& prefix)
{
    std::string pattern = TemporaryPattern(prefix);
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        return std::string();
    close(fd);
    return pattern;
}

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

// The figures of one measured run: its time in seconds and its peak resident memory in megabytes,
// -1 where not measured; both -1 when the run failed.
struct ChildFigures {
    double seconds = -1;
    double peakMegabytes = -1;
};

// The memory f adds at its peak to this process as it stands, in megabytes: f runs once in a
// forked copy of this process whose peak is reset to what it holds at the fork, so the data this
// process already holds is shared and not counted. What an operation on loaded data costs, not a
// cold figure (ColdRun gives those); -1 when the copy fails.
inline double AddedPeakMegabytes(const std::function<void()>& f)
{
    std::fflush(stdout);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        long start = 0, peak = 0;
        ResidentKilobytes(start, peak);
        f();
        long now = 0;
        ResidentKilobytes(now, peak);
        const double added = double(peak - start) / 1024.0;
        (void)!write(pipeEnds[1], &added, sizeof added);
        _exit(0);
    }
    close(pipeEnds[1]);
    double added = -1;
    if (child < 0 || read(pipeEnds[0], &added, sizeof added) != sizeof added)
        added = -1;
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? added : -1;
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

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The cores this process may run on, as "4-7 (4 of 8 online)".
inline std::string Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return "unknown";
    std::string list;
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        list +=
            (list.empty() ? "" : ",") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
        count += last - cpu + 1;
        cpu = last;
    }
    return list + " (" + std::to_string(count) + " of " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
           " online)";
}

// Says on the output and in the benchmark context which cores the figures come from.
inline void PrintCores()
{
    const std::string cores = Cores();
    std::printf("cores: %s\n", cores.c_str());
    std::fflush(stdout);
    benchmark::AddCustomContext("cores", cores);
}

// Running a program (command[0] its path) in a child process of its own, its output thrown away:
// the wall time from start to exit in seconds and the whole process's peak resident memory in
// megabytes as wait4 reports it, so memory a driver maps counts too. The kernel carries the
// forking process's anonymous memory into that figure, so this is called from a freshly started
// launcher (ColdRun's "program" mode) that holds next to none. Both figures -1 when the program
// cannot start or fails.
inline ChildFigures RunProgram(const std::vector<std::string>& command)
{
    ChildFigures figures;
    if (command.empty())
        return figures;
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

// A child mode: one measured operation a benchmark program runs when started as
// `<program> --bench-child <mode> <arguments...>`, given those arguments; false when it failed.
// Programs register theirs at start-up (RegisterChildMode); the mode "program" is built in and
// runs the program its arguments name (RunProgram).
using ChildMode = std::function<bool(const std::vector<std::string>& arguments)>;
constexpr const char* kChildFlag = "--bench-child";
constexpr int kFiguresDescriptor = 3;  // where a child run writes its figures

inline std::map<std::string, ChildMode>& ChildModes()
{
    static std::map<std::string, ChildMode> modes;
    return modes;
}
struct RegisterChildMode {
    RegisterChildMode(const char* name, ChildMode mode) { ChildModes()[name] = std::move(mode); }
};

// When this process was started as a child run: runs its mode once, writes the figures (the
// operation's seconds and the process's peak resident megabytes since it started) to
// kFiguresDescriptor and returns the exit status; -1 when this is not a child run.
inline int ChildMain(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0)
        return -1;
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    ChildFigures figures;
    if (std::strcmp(argv[2], "program") == 0) {
        figures = RunProgram(arguments);
    } else {
        const auto mode = ChildModes().find(argv[2]);
        if (mode == ChildModes().end()) {
            std::fprintf(stderr, "%s: no child mode %s\n", argv[0], argv[2]);
            return 2;
        }
        const auto begin = std::chrono::steady_clock::now();
        if (mode->second(arguments)) {
            figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            long now = 0, peak = 0;
            ResidentKilobytes(now, peak);
            figures.peakMegabytes = double(peak) / 1024.0;
        }
    }
    if (figures.seconds < 0)
        return 1;
    return dprintf(kFiguresDescriptor, "%.6f %.3f\n", figures.seconds, figures.peakMegabytes) > 0 ? 0 : 1;
}

// One cold run: this program started afresh (fork and exec of its own file) in the child mode
// arguments[0] with the rest as its arguments, its output thrown away and its errors passed on.
// Nothing of this process's heap, caches or page tables carries into the run. Both figures -1
// when the run fails.
inline ChildFigures ColdRun(const std::vector<std::string>& arguments)
{
    ChildFigures figures;
    std::vector<std::string> command = {"/proc/self/exe", kChildFlag};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return figures;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (ends[1] == kFiguresDescriptor)
            fcntl(ends[1], F_SETFD, 0);
        else
            dup2(ends[1], kFiguresDescriptor);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    char text[128] = {};
    std::size_t got = 0;
    for (ssize_t n;
         child > 0 && got + 1 < sizeof text && (n = read(ends[0], text + got, sizeof text - 1 - got)) > 0;)
        got += std::size_t(n);
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return figures;
    ChildFigures measured;
    if (std::sscanf(text, "%lf %lf", &measured.seconds, &measured.peakMegabytes) == 2)
        figures = measured;
    return figures;
}

// Rounds of several sides, one state iteration a round and each side one measured run in it, the
// order turning by one side each round (with two sides, each goes first every other round), so a
// shared machine's drift and whatever a run leaves behind reach every side alike. A failed run
// (-1) stops the program. Counters: per side its median time (<side>_ms) and, where measured, its
// median peak memory (<side>_MB); per side after the first, the baseline, the medians of the
// rounds' ratios to the baseline (x_<side> for time, xMB_<side> for memory).
inline void AlternatingRounds(benchmark::State& state, const std::vector<std::string>& names,
                              const std::vector<std::function<ChildFigures()>>& sides)
{
    const std::size_t count = sides.size();
    std::vector<std::vector<double>> seconds(count), megabytes(count), timeRatio(count), memoryRatio(count);
    std::size_t rounds = 0;
    for (auto _ : state) {
        std::vector<ChildFigures> round(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (rounds + k) % count;
            round[i] = sides[i]();
            if (round[i].seconds <= 0) {
                std::fprintf(stderr, "a run of %s failed\n", names[i].c_str());
                std::abort();
            }
        }
        ++rounds;
        for (std::size_t i = 0; i < count; ++i) {
            seconds[i].push_back(round[i].seconds);
            timeRatio[i].push_back(round[i].seconds / round[0].seconds);
            if (round[i].peakMegabytes > 0 && round[0].peakMegabytes > 0) {
                megabytes[i].push_back(round[i].peakMegabytes);
                memoryRatio[i].push_back(round[i].peakMegabytes / round[0].peakMegabytes);
            }
        }
    }
    state.counters["rounds"] = double(rounds);
    for (std::size_t i = 0; i < count; ++i) {
        state.counters[names[i] + "_ms"] = Median(seconds[i]) * 1000;
        if (!megabytes[i].empty())
            state.counters[names[i] + "_MB"] = Median(megabytes[i]);
        if (i > 0) {
            state.counters["x_" + names[i]] = Median(timeRatio[i]);
            if (!memoryRatio[i].empty())
                state.counters["xMB_" + names[i]] = Median(memoryRatio[i]);
        }
    }
}

// Cold rounds: each side a fresh process of this program in a child mode (ColdRun), the
// arguments per side.
inline void ColdRounds(benchmark::State& state, const std::vector<std::string>& names,
                       const std::vector<std::vector<std::string>>& arguments)
{
    std::vector<std::function<ChildFigures()>> sides;
    for (const auto& side : arguments)
        sides.push_back([&side] { return ColdRun(side); });
    AlternatingRounds(state, names, sides);
}

// Warm rounds: each side run once untimed, then timed one after the other in this process.
inline void WarmRounds(benchmark::State& state, const std::vector<std::string>& names,
                       const std::vector<std::function<void()>>& functions)
{
    std::vector<std::function<ChildFigures()>> sides;
    for (const auto& f : functions) {
        f();
        sides.push_back([&f] {
            ChildFigures figures;
            const auto begin = std::chrono::steady_clock::now();
            f();
            figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            return figures;
        });
    }
    AlternatingRounds(state, names, sides);
}

// What a program prints once every benchmark has run (its summary lines), in registration order;
// the shared main runs them before the program's statics are destroyed.
inline std::vector<std::function<void()>>& Summaries()
{
    static std::vector<std::function<void()>> summaries;
    return summaries;
}
struct RegisterSummary {
    explicit RegisterSummary(std::function<void()> summary) { Summaries().push_back(std::move(summary)); }
};

// The shared main of the benchmark programs: a child run when started as one, otherwise the cores,
// the benchmarks and the summaries.
inline int Main(int argc, char** argv)
{
    const int child = ChildMain(argc, argv);
    if (child >= 0)
        return child;
    PrintCores();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& summary : Summaries())
        summary();
    return 0;
}

}  // namespace BenchRun
