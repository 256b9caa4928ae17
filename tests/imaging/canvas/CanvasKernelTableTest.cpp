#include "imaging/canvas/CanvasKernelTable.h"

#include <gtest/gtest.h>

#include "imaging/kernels/ImageMemory.h"

namespace OrvalisSDK {
namespace {

using Kernels::KSize;

// The entries of a row, in table order, as untyped pointers.
std::vector<const void*> Entries(const CanvasKernelRowU8& row)
{
    const auto* p = reinterpret_cast<void (*const*)()>(&row);
    std::vector<const void*> out;
    for (std::size_t i = 0; i < sizeof(row) / sizeof(void (*)()); ++i)
        out.push_back(reinterpret_cast<const void*>(p[i]));
    return out;
}

TEST(CanvasKernelTable, RowsExistForOneToFourChannels)
{
    EXPECT_EQ(CanvasKernelTable::RowU8(0), nullptr);
    EXPECT_EQ(CanvasKernelTable::RowU8(5), nullptr);
    EXPECT_EQ(CanvasKernelTable::DirectU8(0), nullptr);
    for (std::uint32_t n = 1; n <= 4; ++n) {
        const std::vector<const void*> e = Entries(*CanvasKernelTable::RowU8(n));
        ASSERT_EQ(e.size(), 33u);
        for (std::size_t i = 0; i < e.size(); ++i) {
            const bool expected = n == 2 ? i == 0 : !(i == 17 && n == 1);  // grey needs 3 or 4 channels
            EXPECT_EQ(e[i] != nullptr, expected) << n << " channels, entry " << i;
        }
    }
    EXPECT_EQ(CanvasKernelTable::DirectU8(4)->compareConst, nullptr);
    EXPECT_NE(CanvasKernelTable::DirectU8(3)->compareConst, nullptr);
    EXPECT_EQ(CanvasKernelTable::DirectU8(1)->interleavePlanes, nullptr);
    EXPECT_EQ(CanvasKernelTable::DirectU8(2)->setColour, nullptr);
    EXPECT_NE(CanvasKernelTable::DirectU8(2)->mean2, nullptr);
}

TEST(CanvasKernelTable, EachRowWorksOnItsChannelCount)
{
    for (std::uint32_t n = 1; n <= 4; ++n) {
        const CanvasKernelRowU8* row = CanvasKernelTable::RowU8(n);
        int step = 0;
        std::uint8_t* a = row->allocate(11, 3, &step);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(step, static_cast<int>((11 * n + 31) / 32 * 32));
        if (n == 2) {
            Kernels::FreeImage(a);
            continue;
        }
        int step2 = 0;
        std::uint8_t* b = row->allocate(11, 3, &step2);
        const std::uint8_t grey[4] = {200, 200, 200, 200}, dark[4] = {100, 100, 100, 100};
        CanvasKernelTable::DirectU8(n)->setColour(grey, a, step, KSize{11, 3});
        CanvasKernelTable::DirectU8(n)->setColour(dark, b, step2, KSize{11, 3});
        row->addSat(b, step2, a, step, KSize{11, 3}, 0);
        // The add covered every channel of every pixel and nothing beyond the row's bytes.
        for (int y = 0; y < 3; ++y)
            for (std::uint32_t i = 0; i < 11 * n; ++i)
                ASSERT_EQ(a[y * step + i], 255) << n;
        Kernels::FreeImage(a);
        Kernels::FreeImage(b);
    }
}

}  // namespace
}  // namespace OrvalisSDK
