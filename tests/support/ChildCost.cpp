/*
 * Runs a function in a forked child process and measures how far its memory peaks rise above the
 * starting size, so the test process keeps its own memory figures. The child sends one Report
 * through a pipe and exits; the parent reads it, reaps the child and fills in the cost. A second
 * helper builds on this to expect that an operation fails while using little memory.
 */
#include "support/ChildCost.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace OrvalisSDK {
namespace TestSupport {

namespace {

// A field of /proc/self/status in bytes (the file gives kB), or 0 when it is missing.
std::size_t StatusBytes(const char* field)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    std::size_t value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        // The colon check keeps a field name from matching a longer one that starts the same way.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtoull(line + length + 1, nullptr, 10) * 1024;
            break;
        }
    }
    std::fclose(file);
    return value;
}

struct Report {
    int result;
    std::size_t addressGrowth;
    std::size_t residentGrowth;
};

}  // namespace

ChildCost MeasureInChild(const std::function<int()>& body)
{
    ChildCost cost;
    int channel[2];
    if (pipe(channel) != 0)
        return cost;
    // Empties the stdio buffers first, or the child would inherit pending output and might print
    // it again.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return cost;
    }
    if (child == 0) {
        close(channel[0]);
        // A new process starts its high-water marks at its current size.
        const std::size_t address = StatusBytes("VmSize");
        const std::size_t resident = StatusBytes("VmRSS");
        Report report{};
        report.result = body();
        const std::size_t addressPeak = StatusBytes("VmPeak");
        const std::size_t residentPeak = StatusBytes("VmHWM");
        report.addressGrowth = addressPeak > address ? addressPeak - address : 0;
        report.residentGrowth = residentPeak > resident ? residentPeak - resident : 0;
        const bool sent = write(channel[1], &report, sizeof report) == ssize_t(sizeof report);
        // _exit skips the exit handlers and static destructors copied from the parent test
        // process.
        _exit(sent ? 0 : 1);
    }
    // With the write end closed here, read returns 0 instead of blocking when the child dies
    // before writing.
    close(channel[1]);
    Report report{};
    const bool received = read(channel[0], &report, sizeof report) == ssize_t(sizeof report);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed or sent a short report leaves the cost at its initial values.
    if (received && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        cost.ran = true;
        cost.result = report.result;
        cost.addressGrowth = report.addressGrowth;
        cost.residentGrowth = report.residentGrowth;
    }
    return cost;
}

void ExpectFailsSmall(const std::string& what, const std::function<bool()>& fails)
{
    const ChildCost cost = MeasureInChild([&] { return fails() ? 1 : 0; });
    ASSERT_TRUE(cost.ran) << what;
    EXPECT_EQ(cost.result, 1) << what << ": not refused";
    EXPECT_LT(cost.addressGrowth, kHostileAddressBound) << what;
    EXPECT_LT(cost.residentGrowth, kHostileResidentBound) << what;
}

}  // namespace TestSupport
}  // namespace OrvalisSDK
