#include "threedio/io/LineReading.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>

using namespace OrvalisSDK;

namespace {

// Finding a line's end looks only a little past it: lines that end in carriage returns alone
// are read without touching the bytes far ahead. The window reaches into a page that cannot be
// read at all, so a look far ahead ends the test.
TEST(LineReading, FindsALineEndWithoutLookingFarPastIt)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* text = static_cast<char*>(mapped);
    const std::string line = "v 1 2 3\r";
    for (std::size_t at = 0; at + line.size() <= page; at += line.size())
        line.copy(text + at, line.size());
    ASSERT_EQ(mprotect(text + page, page, PROT_NONE), 0);

    CLineWindow window{text, 0, 2 * page};
    char buffer[65536];
    int lines = 0;
    while (window.pos + 1024 < page) {
        const std::int32_t count = ReadLineFromWindow(
            window, [](CLineWindow&) { return false; }, buffer, std::int32_t(sizeof buffer));
        ASSERT_EQ(count, 8);
        ASSERT_STREQ(buffer, "v 1 2 3");
        ++lines;
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(FindLineEnd(text, 7), nullptr);
    EXPECT_EQ(FindLineEnd(text, page - 1024), text + 7);
    munmap(mapped, 2 * page);
}

}  // namespace
