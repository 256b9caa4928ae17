#include "viewer/text/FreeTypeLibrary.h"

#include "core/memory/CleanupRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace OrvalisSDK;

TEST(FreeTypeLibrary, CleanupReleasesTheHandleOnce)
{
    FreeTypeLibrary* library = FreeTypeLibrary::Instance();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->IsInitialised());
    EXPECT_NE(library->Library(), nullptr);
    const auto entries = CleanupRegistry::Snapshot();
    EXPECT_NE(std::find(entries.begin(), entries.end(), library), entries.end());

    library->Cleanup();
    EXPECT_FALSE(library->IsInitialised());
    EXPECT_EQ(library->Library(), nullptr);
    library->Cleanup();                               // a second release would free the handle twice
    EXPECT_EQ(FreeTypeLibrary::Instance(), library);  // the object stays valid
}
