// The override names as the capability record asks for them, matched against
// the record probed on the software rasteriser.
#include "scene/shading/CGfxOverrides.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "render/gl/CDummyGLContext.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {
namespace {

enum Kind { BOOL, INT, FLOAT };

struct Row {
    const char* name;
    Kind kind;
    double (*get)(const CRenderSupport&);
};

#define QUEN_ROW(field, kind)                                                 \
    {                                                                         \
#field, kind, [](const CRenderSupport& s) { return double(s.field); } \
    }
const Row kRows[] = {
    QUEN_ROW(CUBEMAP, BOOL),
    QUEN_ROW(MULTITEXTURE, BOOL),
    QUEN_ROW(MULTISAMPLE, BOOL),
    QUEN_ROW(ANISOTROPY, BOOL),
    QUEN_ROW(MAX_ANISOTROPY, FLOAT),
    QUEN_ROW(NUM_TEXTURE_UNITS, INT),
    QUEN_ROW(MAX_TEXTURE_SIZE, INT),
    QUEN_ROW(PROGRAMS, BOOL),
    QUEN_ROW(TEXTURE_COMPRESSION, BOOL),
    QUEN_ROW(TEXTURE_FLOAT, BOOL),
    QUEN_ROW(USE_FLOAT_COLOUR_TARGETS_IN_FBOS, BOOL),
    QUEN_ROW(NV_TEXTURE_RECT, BOOL),
    QUEN_ROW(NV_MULTISAMPLE_FILTER, BOOL),
    QUEN_ROW(OCCLUSION_QUERY, BOOL),
    QUEN_ROW(FRAMEBUFFER_OBJECT, BOOL),
    QUEN_ROW(FRAMEBUFFER_BLIT, BOOL),
    QUEN_ROW(FRAMEBUFFER_MULTISAMPLE, BOOL),
    QUEN_ROW(TEXTURE_RECT, BOOL),
    QUEN_ROW(DEPTH_TEXTURE, BOOL),
    QUEN_ROW(VERTEX_BUFFER_OBJECT, BOOL),
    QUEN_ROW(NEEDS_FBO_TEXTURE_FLIP, BOOL),
    QUEN_ROW(DEPTH_PEEL_FUDGE, FLOAT),
    QUEN_ROW(FORCE_PEELING, BOOL),
};
#undef QUEN_ROW

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A value unlike the probed one, and what the record must make of it.
double Override(Kind kind, double probed, double& expected)
{
    switch (kind) {
    case BOOL:
        // Any value other than 0 is true.
        expected = probed != 0.0 ? 0.0 : 1.0;
        return probed != 0.0 ? 0.0 : -2.5;
    case INT:
        expected = probed + 3.0;  // truncated
        return probed + 3.75;
    case FLOAT:
    default: expected = double(float(probed * 0.5 + 0.25)); return probed * 0.5 + 0.25;
    }
}

TEST(GfxOverridesCapabilities, EachNameReachesExactlyItsOwnCapability)
{
    // Made first: reading the GL description leaves the thread without a context.
    const CGfxOverrides platform = CGfxOverrides::Create();
    CDummyGLContext context;
    ASSERT_TRUE(context.IsValid());
    const CRenderSupport probed(CRenderInitOptions(), platform, CRenderTestResults());
    ASSERT_TRUE(probed.MULTITEXTURE && probed.FRAMEBUFFER_OBJECT);  // a real probe

    for (const Row& row : kRows) {
        CGfxOverrides overrides;
        double expected = 0.0;
        // The record asks in upper case; the table is filled in lower case.
        overrides.SetValue(Lower(row.name).c_str(), Override(row.kind, row.get(probed), expected));
        const CRenderSupport s(CRenderInitOptions(), overrides, CRenderTestResults());
        for (const Row& other : kRows) {
            if (&other == &row)
                EXPECT_EQ(expected, other.get(s)) << row.name;
            else
                EXPECT_EQ(other.get(probed), other.get(s)) << other.name << " changed by " << row.name;
        }
    }
}

}  // namespace
}  // namespace OrvalisSDK
