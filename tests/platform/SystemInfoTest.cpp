#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvalisSDK {
namespace {

TEST(SystemInfo, LargePageAdviceKeepsTheBlocksContent)
{
    // An unaligned block of several large pages: the advice covers only whole pages inside it
    // and never changes a byte (advice that dropped pages would read back as zeros).
    std::vector<std::uint8_t> block((std::size_t(9) << 20) + 123);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 31 + 7);
    Platform::AdviseLargePages(block.data() + 5, block.size() - 5);
    Platform::AdviseLargePages(nullptr, 1 << 20);
    Platform::AdviseLargePages(block.data() + 1, 10);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], static_cast<std::uint8_t>(i * 31 + 7)) << i;
}

}  // namespace
}  // namespace OrvalisSDK
