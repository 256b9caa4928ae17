#pragma once
// Real-world files (models, textures, packages) are not kept in the repository: they come
// from the folder QUEN_SHARED_TESTDATA_DIR names (a CMake cache variable; by default
// ../shared/testdata beside the checkout). Tests that need them skip, saying so, without it.

#include <sys/stat.h>

#include <string>

namespace OrvalisSDK {
namespace TestSupport {

// Empty when the shared test data folder is there; otherwise why the test cannot run.
inline std::string MissingSharedTestData()
{
    struct stat st {};
    if (stat(QUEN_SHARED_TESTDATA_DIR, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string();
    return std::string("real-world test data not found at " QUEN_SHARED_TESTDATA_DIR
                       " (set the CMake cache variable QUEN_SHARED_TESTDATA_DIR to its folder)");
}

}  // namespace TestSupport
}  // namespace OrvalisSDK

// Skips the calling test when the shared test data folder is missing.
#define QUEN_REQUIRE_SHARED_TESTDATA()                                                      \
    do {                                                                                    \
        const std::string quenMissing = ::OrvalisSDK::TestSupport::MissingSharedTestData(); \
        if (!quenMissing.empty())                                                           \
            GTEST_SKIP() << quenMissing;                                                    \
    } while (false)
