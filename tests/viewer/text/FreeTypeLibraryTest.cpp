#include "viewer/text/FreeTypeLibrary.h"

#include "core/memory/CleanupRegistry.h"
#include "viewer/text/TextRendererFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

TEST(FreeTypeLibrary, CleanupReleasesTheHandleOnce)
{
    // Cleanup ends FreeType for the whole process: run it in a fresh child (re-executed, so
    // no thread of earlier tests is missing from it when it exits).
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(
        {
            FreeTypeLibrary* library = FreeTypeLibrary::Instance();
            const auto entries = CleanupRegistry::Snapshot();
            const bool listed = std::find(entries.begin(), entries.end(), library) != entries.end();
            if (library == nullptr || !library->Valid() || library->Library() == nullptr || !listed)
                std::exit(1);
            // A font that outlives the cleanup must not touch the released library (its face
            // went with it).
            auto* font = new TextRendererFont("DejaVu Sans", 0);
            library->Cleanup();
            if (library->Valid() || library->Library() != nullptr)
                std::exit(2);
            library->Cleanup();  // a second release would free the handle twice
            delete font;
            FT_Face face = nullptr;
            if (library->OpenFace("/nonexistent.ttf", 0, &face) == 0 || face != nullptr)
                std::exit(3);
            std::exit(FreeTypeLibrary::Instance() == library ? 0 : 4);  // the object stays valid
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FreeTypeLibraryThreads, FontsOpenAndCloseFromManyThreads)
{
    // One library shared by engine threads: faces open and close concurrently.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 10; ++i) {
                TextRendererFont font(i % 2 ? "DejaVu Sans" : "DejaVu Serif", i % 4);
                font.SetSize(14, 14);
                font.Measure("Quen");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(FreeTypeLibrary::Instance()->Valid());
}
