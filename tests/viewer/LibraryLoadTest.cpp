// Loading the deliverable must run no engine code: no thread, no singleton.
// Unloading after canvases existed must stop the data manager's thread cleanly.
#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cstdlib>

namespace {

int CountThreads()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

TEST(LibraryLoad, LoadAndUnloadStartsNoThread)
{
    const int before = CountThreads();
    void* lib = dlopen(QUEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_EQ(CountThreads(), before);
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_EQ(CountThreads(), before);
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
