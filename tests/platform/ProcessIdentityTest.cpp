/*
 * Checks that a process is recognised by its id and start time together, on the test process
 * itself and on a forked child that is killed and then reaped.
 */
#include "platform/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace OrvalisSDK::Platform;

namespace {

TEST(ProcessIdentity, AProcessRunsUnderItsIdAndStartTimeOnly)
{
    const std::uint64_t self = CurrentProcessId();
    const std::uint64_t start = ProcessStartTime(self);
    ASSERT_NE(start, 0u);
    EXPECT_TRUE(ProcessRuns(self, start));
    EXPECT_FALSE(ProcessRuns(self, start + 1));
    EXPECT_FALSE(ProcessRuns(0, start));

    // A child that has ended runs no more, reaped or not.
    const pid_t child = fork();
    // The child sleeps until the signal, so it stays alive for the first check.
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    std::uint64_t childStart = 0;
    for (int i = 0; i < 100 && childStart == 0; ++i)
        childStart = ProcessStartTime(std::uint64_t(child));
    EXPECT_TRUE(ProcessRuns(std::uint64_t(child), childStart));
    kill(child, SIGKILL);
    // The kill takes effect asynchronously, so this polls for up to 200 * 5 ms, one second, before
    // the child is reaped.
    for (int i = 0; i < 200 && ProcessStartTime(std::uint64_t(child)) != 0; ++i)
        usleep(5000);
    EXPECT_FALSE(ProcessRuns(std::uint64_t(child), childStart)) << "an ended child waiting to be reaped";
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(ProcessRuns(std::uint64_t(child), childStart));
}

}  // namespace
