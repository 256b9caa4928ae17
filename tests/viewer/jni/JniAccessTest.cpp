// The checked steps every export takes with the host's texts, arrays and numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeJniEnv.h"
#include "viewer/jni/JniAccess.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeJniEnv;

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so the checks must
// come before the cast. Fractions are dropped, not rounded: 640.9 gives 640 and -0.5 gives 0.
// Negatives and NaN give 0, while 4096.5, 1e300 and infinity end at the limit of 4096.
TEST(JniAccess, HostSidesTruncateTowardZeroAndClamp)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int32_t side;
    } cases[] = {{640.9, 640}, {480.9, 480},  {-0.5, 0},   {2.7, 2},  {0.0, 0},          {-0.0, 0},
                 {-7.0, 0},    {1e300, 4096}, {inf, 4096}, {-inf, 0}, {std::nan(""), 0}, {4096.5, 4096}};
    for (const auto& c : cases)
        EXPECT_EQ(HostSideToInt(c.value, 4096), c.side) << c.value;
}

TEST(JniAccess, EnvironmentNameIsCopiedCutAndTerminated)
{
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    // A length of 4 keeps three letters and the terminator; a length of 10 takes six letters and
    // the terminator and leaves three bytes alone. The accented name needs 2 + 1 + 2 bytes, so
    // with its terminator it fills 6 exactly.
    const struct {
        size_t length;
        std::wstring name;
        std::string bytes;
    } cases[] = {
        {0, L"studio", ""},
        {1, L"studio", std::string(1, '\0')},
        {4, L"studio", std::string("stu") + '\0'},
        {10, L"studio", std::string("studio") + '\0' + "xxx"},
        {10, L"", std::string(1, '\0') + "xxxxxxxxx"},
        {6, L"\u00e9t\u00e9", std::string("\xc3\xa9t\xc3\xa9") + '\0'},
    };
    for (const auto& c : cases) {
        // The 'x' filler shows which bytes were written.
        jbyteArray array = fake.NewByteArray(c.length, 'x');
        CopyTerminatedUtf8ToByteArray(env, array, c.name);
        EXPECT_EQ(FakeJniEnv::Utf8Bytes(array), c.bytes) << c.length;
    }
    CopyTerminatedUtf8ToByteArray(env, nullptr, L"studio");  // nothing to write into
}

TEST(JniAccess, HostTextIsReadFromUtf16)
{
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    const struct {
        std::u16string units;
        bool ok;
        std::string utf8;
    } cases[] = {
        {u"box.obj", true, "box.obj"},
        {u"", true, ""},
        {u"caf\u00e9/\u7bb1.obj", true, "caf\xc3\xa9/\xe7\xae\xb1.obj"},
        // A character beyond the 16-bit range arrives as one 4-byte sequence.
        {u"box-\U0001F4E6.obj", true, "box-\xf0\x9f\x93\xa6.obj"},
        {std::u16string(u"a") + char16_t(0xD83D) + u"b", false, ""},  // lone high surrogate
        {std::u16string(1, char16_t(0xDCA6)), false, ""},             // lone low surrogate
        {std::u16string(u"a\0b", 3), false, ""},                      // would cut a path short
    };
    for (const auto& c : cases) {
        // The old content proves that refused text empties the output instead of leaving an
        // earlier path in it.
        std::string utf8 = "stale";
        EXPECT_EQ(GetUtf8String(env, fake.NewString(c.units), utf8), c.ok);
        EXPECT_EQ(utf8, c.utf8);
    }
    std::string utf8;
    EXPECT_FALSE(GetUtf8String(env, nullptr, utf8));
    // Refused strings must be released as well as accepted ones.
    EXPECT_EQ(fake.Pinned(), 0);
}
