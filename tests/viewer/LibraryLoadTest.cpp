// Loading the deliverable must run no engine code: no thread, no singleton.
// Unloading after canvases existed must stop the data manager's thread cleanly, and unloading
// after a parallel loop must join the worker pool's threads.
#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <functional>

#include "support/ProcessThreads.h"

TEST(LibraryLoad, LoadAndUnloadStartsNoThread)
{
    const int before = OrvalisSDK::TestSupport::CountProcessThreads();
    void* lib = dlopen(QUEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_EQ(OrvalisSDK::TestSupport::CountProcessThreads(), before);
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_EQ(OrvalisSDK::TestSupport::CountProcessThreads(), before);
}

TEST(LibraryLoad, ExitAfterCanvasJoinsDataManagerThread)
{
    // The exit-time destructors stop and join the data manager's thread before the
    // statics it uses die; a hang or crash here fails the child.
    EXPECT_EXIT(
        {
            OrvalisSDK::CCanvasU8 canvas(16, 16, 3, 0);
            (void)canvas;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LibraryLoad, UnloadAndExitAfterAParallelLoopJoinTheWorkers)
{
    // Re-executed, so the child has no thread of earlier tests that its exit would miss.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int before = OrvalisSDK::TestSupport::CountProcessThreads();
            void* lib = dlopen(QUEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (lib == nullptr)
                std::exit(1);
            // OrvalisSDK::ParallelFor(std::size_t, unsigned, const std::function<void(std::size_t)>&)
            using Loop = void (*)(std::size_t, unsigned, const std::function<void(std::size_t)>&);
            const auto parallelFor =
                reinterpret_cast<Loop>(dlsym(lib, "_ZN10OrvalisSDK11ParallelForEmjRKSt8functionIFvmEE"));
            if (parallelFor == nullptr)
                std::exit(2);
            std::atomic<int> runs{0};
            parallelFor(2, 2, [&](std::size_t) { ++runs; });
            if (runs != 2)
                std::exit(3);
            dlclose(lib);
            // A library that really went away took its workers with it; one that stays loaded
            // (the loader may pin it) joins them in its exit-time destructors.
            if (void* stays = dlopen(QUEN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD))
                dlclose(stays);
            else if (OrvalisSDK::TestSupport::CountProcessThreads() != before)
                std::exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
