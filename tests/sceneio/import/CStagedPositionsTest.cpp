#include "sceneio/import/CStagedPositions.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;

// Entries read back through a view at every chunk boundary; a view taken earlier still reads
// what it covered while more entries are added; Clear starts afresh.
TEST(CStagedPositions, ViewsReadEveryEntryAcrossChunks)
{
    CStagedPositions positions;
    const auto value = [](std::size_t i) { return CVector3(float(i), float(i % 7), -float(i)); };
    for (std::size_t i = 0; i < 3000; ++i)
        ASSERT_TRUE(positions.Add(value(i)));
    const CStagedPositions::CView early = positions.View();
    const CVector3* first = &early[0];
    for (std::size_t i = 3000; i < 9000; ++i)
        positions.Add(value(i));
    ASSERT_EQ(early.Size(), 3000u);
    ASSERT_EQ(&early[0], first);
    const CStagedPositions::CView view = positions.View();
    ASSERT_EQ(view.Size(), 9000u);
    for (std::size_t i = 0; i < 9000; ++i)
        ASSERT_EQ(view[i], value(i)) << i;
    for (std::size_t i : {0u, 1023u, 1024u, 3071u, 3072u, 7167u, 7168u})
        EXPECT_EQ(early.Size() > i ? early[i] : view[i], value(i)) << i;

    positions.Clear();
    EXPECT_EQ(positions.Size(), 0u);
    positions.Add(value(42));
    EXPECT_EQ(positions.View()[0], value(42));
}
