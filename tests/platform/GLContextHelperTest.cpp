/*
 * Checks the pixel-format and GL context helpers, from plain values up to live contexts. The
 * sample-count and string tests need no driver, while the multisample, context and description
 * tests do. In the context tests a pixel format goes into context creation, the new context
 * becomes current, and the plain GL calls that follow act on whichever context is current at that
 * moment. Handles are raw pointers, so the order of making current, releasing and deleting
 * matters.
 */
#include "platform/GLContextHelper.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace OrvalisSDK {
namespace Platform {
namespace {

TEST(GLContextHelper, SampleFallbackTriesTheDocumentedSequence)
{
    // The counts in tried must come in exactly this order. A failed search still writes achieved,
    // and leaves 0 there.
    struct Case {
        int32_t request;
        int32_t driverMax;  // counts above this are refused; 0 refuses everything
        std::vector<int32_t> tried;
        int32_t achieved;
        bool found;
    };
    // A request of 6 with a driver limit of 2 is refused at 6 and at 4 and granted at 2, so three
    // counts are tried. A request of 3 goes straight to 1 and skips 2.
    const Case cases[] = {
        {8, 4, {8, 4}, 4, true},        {6, 4, {6, 4}, 4, true},
        {6, 2, {6, 4, 2}, 2, true},     {3, 1, {3, 1}, 1, true},
        {8, 0, {8, 4, 2, 1}, 0, false}, {0, 4, {0}, 0, true},  // 0 and 1 ask once, without multisampling
        {1, 4, {1}, 1, true},           {0, 0, {0}, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> tried;
        // No row expects -7, so a search that left the output untouched would fail the comparison.
        int32_t achieved = -7;
        // Plays the driver and records each count asked for. It fills in granted even when it
        // refuses, so the row {8, 0} also shows that the value of a refused attempt, here 1, does
        // not end up in achieved.
        const bool found = ChooseWithSampleFallback(c.request, achieved, [&](int32_t n, int32_t& granted) {
            tried.push_back(n);
            granted = n;
            // The first condition matters for a request of 0: with driverMax 0 the comparison 0 <=
            // 0 alone would grant it, but the last row expects a refusal.
            return c.driverMax > 0 && n <= c.driverMax;
        });
        EXPECT_EQ(c.tried, tried) << "request " << c.request;
        EXPECT_EQ(c.achieved, achieved) << "request " << c.request;
        EXPECT_EQ(c.found, found) << "request " << c.request;
    }
}

TEST(GLContextHelper, SampleRequestSequences)
{
    // The same sequences without a driver, run to their end. Requests of 1 or less give just
    // themselves, even a negative one.
    const std::pair<int32_t, std::vector<int32_t>> cases[] = {
        {8, {8, 4, 2, 1}}, {6, {6, 4, 2, 1}}, {3, {3, 1}}, {4, {4, 2, 1}},
        {2, {2, 1}},       {1, {1}},          {0, {0}},    {-2, {-2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleRequestSequence(c.first), c.second) << "request " << c.first;
}

TEST(GLContextHelper, RendererAndVersionJoinWithOneBlank)
{
    struct Case {
        const char* renderer;
        const char* version;
        const char* joined;
    };
    // The blank appears when the renderer is not empty and the version is not null, so null and
    // empty count as equal for the renderer but not for the version.
    const Case cases[] = {
        {"llvmpipe", "4.5 Mesa", "llvmpipe 4.5 Mesa"},
        {"", "4.5 Mesa", "4.5 Mesa"},  // no leading blank
        {nullptr, "2.1", "2.1"},
        {"llvmpipe", nullptr, "llvmpipe"},
        {"llvmpipe", "", "llvmpipe "},  // an empty version still brings its blank
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinRendererAndVersion(c.renderer, c.version), c.joined);
}

TEST(GLContextHelper, MultisampleRequestAboveTheDriverFallsBackToWhatItGrants)
{
    // The software rasteriser offers 4 samples at most.
    int32_t achieved = -1;
    PlatformGLConfig* config = ChooseMultisamplePixelFormat(6, achieved);
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(4, achieved);
    ReleasePixelFormat(config);

    // achieved still holds 4 from the first call, so reading 1 afterwards shows that it was
    // written again.
    config = ChooseMultisamplePixelFormat(1, achieved);
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(1, achieved);
    ReleasePixelFormat(config);
}

TEST(GLContextHelper, ContextIsCurrentAfterCreationAndSharesObjects)
{
    PlatformGLContext* first = CreatePlatformGLContext(ChooseDefaultPixelFormat(), nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(IsContextCurrent(first));
    ASSERT_NE(nullptr, glGetString(GL_VERSION));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; it becomes a texture object when first bound. Without
    // this bind glIsTexture would answer false below even with sharing in place.
    glBindTexture(GL_TEXTURE_2D, texture);

    // Passing first asks for shared objects. Creation also moves the current context from first to
    // second.
    PlatformGLContext* second = CreatePlatformGLContext(ChooseDefaultPixelFormat(), first);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(IsContextCurrent(second));
    EXPECT_FALSE(IsContextCurrent(first));
    // The query runs in the second context, so a true answer means that it sees the texture made
    // in the first.
    EXPECT_EQ(GL_TRUE, glIsTexture(texture));

    EXPECT_TRUE(MakeContextCurrent(first));
    EXPECT_TRUE(MakeContextCurrent(first));      // already current: still true
    EXPECT_TRUE(ReleaseCurrentContext(second));  // not current: nothing to do
    EXPECT_TRUE(IsContextCurrent(first));
    EXPECT_TRUE(ReleaseCurrentContext(first));
    EXPECT_FALSE(IsContextCurrent(first));

    // The non-zero start value shows that a failed size query sets the width to 0.
    uint32_t w = 9, h = 9;
    EXPECT_FALSE(ContextDrawableSize(first, w, h));  // no window behind it
    EXPECT_EQ(0u, w);
    DeletePlatformGLContext(second);
    DeletePlatformGLContext(first);
}

TEST(GLContextHelper, NullHandlesFailQuietly)
{
    EXPECT_EQ(nullptr, CreatePlatformGLContext(nullptr, nullptr));
    EXPECT_FALSE(MakeContextCurrent(nullptr));
    // Null is a failure here, unlike a valid context that merely isn't current, for which release
    // returns true.
    EXPECT_FALSE(ReleaseCurrentContext(nullptr));
    EXPECT_FALSE(IsContextCurrent(nullptr));
    UpdateContext(nullptr);
    FlushContextBuffer(nullptr);
    DeletePlatformGLContext(nullptr);
    ReleasePixelFormat(nullptr);
    EXPECT_EQ(0, ContextSamples(nullptr));

    // The start value -1 shows that a refused request still resets the count to 0.
    int32_t achieved = -1;
    EXPECT_EQ(nullptr, ChooseWindowPixelFormat(nullptr, 0, 4, achieved));
    EXPECT_EQ(0, achieved);
    // A display that cannot exist.
    EXPECT_EQ(nullptr, ChooseWindowPixelFormat(":65000", 1, 4, achieved));
}

TEST(GLContextHelper, EntryPointLookup)
{
    EXPECT_EQ(nullptr, LookupGLEntryPoint(nullptr));
    EXPECT_EQ(nullptr, LookupGLEntryPoint(""));
    EXPECT_EQ(nullptr, LookupGLEntryPoint("NotAGLFunction"));
    EXPECT_NE(nullptr, LookupGLEntryPoint("glBindFramebufferEXT"));
    EXPECT_NE(nullptr, LookupGLEntryPoint("glProgramStringARB"));
}

TEST(GLContextHelper, DescriptionIsRendererBlankVersion)
{
    PlatformGLContext* context = CreatePlatformGLContext(ChooseDefaultPixelFormat(), nullptr);
    ASSERT_NE(nullptr, context);
    const std::string expected = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + " " +
                                 reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Both driver strings are already copied into expected. Deleting the context first means that
    // the description below cannot rely on this one still being current.
    DeletePlatformGLContext(context);

    EXPECT_EQ(expected, QueryGLDescription());
}

}  // namespace
}  // namespace Platform
}  // namespace OrvalisSDK
