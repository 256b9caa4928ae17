/*
 * Checks how a capability record is derived from what a GL driver reports. The vendor and version
 * parsers are static and run on plain text tables, with no context needed. The live tests share a
 * fixture that makes a context first and then builds a record on it. Some replay the extension
 * probe on that record with invented version numbers, extension text and lookup function, so older
 * or incomplete drivers can be imitated on one machine. Others construct further records from
 * overrides or self-test results and check the verdicts drawn from them.
 */
#include "render/gl/CRenderSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/GLContextHelper.h"
#include "render/gl/CDummyGLContext.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {
namespace {

TEST(RenderSupport, VendorCodeMatchesWholeWords)
{
    struct Case {
        const char* vendor;
        int32_t code;
    };
    // Matching ignores case and treats the slash as a word break. A text naming both NVIDIA and
    // ATI counts as NVIDIA. An empty vendor is still an answer and gives VENDOR_OTHER, while null
    // gives VENDOR_UNKNOWN.
    const Case cases[] = {
        {"NVIDIA Corporation", CRenderSupport::VENDOR_NVIDIA},
        {"ATI Technologies Inc.", CRenderSupport::VENDOR_ATI},
        {"ati", CRenderSupport::VENDOR_ATI},
        // "Corporation" holds the letters A-T-I: not a vendor word.
        {"Intel Corporation", CRenderSupport::VENDOR_INTEL},
        {"intel open source technology center", CRenderSupport::VENDOR_INTEL},
        {"NVIDIA/ATI", CRenderSupport::VENDOR_NVIDIA},
        {"Mesa/X.org", CRenderSupport::VENDOR_OTHER},
        {"Corporation", CRenderSupport::VENDOR_OTHER},
        {"", CRenderSupport::VENDOR_OTHER},
        {nullptr, CRenderSupport::VENDOR_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, CRenderSupport::VendorCode(c.vendor)) << (c.vendor ? c.vendor : "null");
}

TEST(RenderSupport, VersionParse)
{
    struct Case {
        const char* text;
        int32_t major, minor, release;
    };
    // Missing pieces read as 0 and text after the numbers is ignored, so "4.5 (Compatibility..."
    // has release 0. An oversized piece does not stop the parse: 99999999999 exceeds 2147483647
    // and yields major 0, yet 2 and 7 are still read.
    const Case cases[] = {
        {"2.1.2 NVIDIA 190.53", 2, 1, 2},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, 0},
        {"1.1", 1, 1, 0},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"99999999999.2.7", 0, 2, 7},  // a piece beyond 32 bits is no number
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the parser writes all three outputs, even for empty or null
        // text, where the expected value is 0.
        int32_t major = -1, minor = -1, release = -1;
        CRenderSupport::ParseVersion(c.text, major, minor, release);
        EXPECT_EQ(c.major, major) << (c.text ? c.text : "null");
        EXPECT_EQ(c.minor, minor) << (c.text ? c.text : "null");
        EXPECT_EQ(c.release, release) << (c.text ? c.text : "null");
    }
}

class RenderSupportLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test dereferences an unset
        // m_support.
        ASSERT_TRUE(m_context.IsValid());
        m_support.reset(new CRenderSupport(CRenderInitOptions(), m_overrides, CRenderTestResults()));
    }

    // Declared before m_support so that it is destroyed after it: the record never outlives the
    // context it was probed on.
    CDummyGLContext m_context;
    CGfxOverrides m_overrides;
    std::unique_ptr<CRenderSupport> m_support;
};

TEST_F(RenderSupportLive, ProbesTheSoftwareRasteriser)
{
    CRenderSupport& s = *m_support;
    int32_t major = 0, minor = 0, release = 0;
    const std::wstring text = s.Version(major, minor, release);
    int32_t expectMajor = 0, expectMinor = 0, expectRelease = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    CRenderSupport::ParseVersion(version, expectMajor, expectMinor, expectRelease);
    // Widening char by char is enough for the comparison as long as the version text is plain
    // ASCII.
    EXPECT_EQ(std::wstring(version, version + std::strlen(version)), text);
    EXPECT_GE(major, 2);
    EXPECT_EQ(expectMinor, minor);

    EXPECT_EQ(CRenderSupport::VENDOR_OTHER, s.Vendor());  // "Mesa/X.org" or "Mesa"
    for (bool flag : {s.CUBEMAP, s.MULTITEXTURE, s.MULTISAMPLE, s.PROGRAMS, s.OCCLUSION_QUERY,
                      s.FRAMEBUFFER_OBJECT, s.FRAMEBUFFER_BLIT, s.FRAMEBUFFER_MULTISAMPLE, s.TEXTURE_RECT,
                      s.DEPTH_TEXTURE, s.VERTEX_BUFFER_OBJECT, s.TEXTURE_FLOAT})
        EXPECT_TRUE(flag);
    // A flag promises that its functions can be called, so one pointer from the framebuffer group
    // and one from the vertex program group are sampled.
    EXPECT_NE(nullptr, s.glBindFramebufferEXT);
    EXPECT_NE(nullptr, s.glVertexAttrib4usvARB);
    EXPECT_GE(s.NUM_TEXTURE_UNITS, 4);
    EXPECT_TRUE(s.AdvancedShading());
    EXPECT_EQ(GLenum(GL_CLAMP_TO_EDGE), s.EdgeWrapMode());
    EXPECT_EQ(GLenum(GL_CLAMP_TO_BORDER), s.BorderWrapMode());
    EXPECT_EQ(GLenum(GL_MIRRORED_REPEAT), s.MirrorWrapMode());

    // Limits: the driver's size capped by the options.
    EXPECT_GE(s.MAX_TEXTURE_SIZE, 2048);
    EXPECT_EQ(2048, s.MaxTextureSize());
    EXPECT_EQ(1024, s.MaxDerivedTextureSize());

    // Another vendor with advanced shading: 8-bit luminance-alpha, log-encoded, value in alpha.
    EXPECT_EQ(GLenum(GL_LUMINANCE8_ALPHA8), s.DerivedTextureFormat());
    EXPECT_TRUE(s.LogEncodedDerivedTextures());
    EXPECT_TRUE(s.DerivedValueInAlpha());

    // Self-test not run: the values it would give.
    EXPECT_EQ(0.0f, s.DEPTH_PEEL_FUDGE);
    EXPECT_FALSE(s.NEEDS_FBO_TEXTURE_FLIP);
    EXPECT_TRUE(s.CanPeel());

    // Disabling a unit also leaves it selected, both in the record's own tracking and in the GL,
    // and the two must agree. Unit 3 is the fourth, hence the demand for at least four units
    // above. The last call goes back to unit 0.
    s.DisableTextureUnit(3);
    EXPECT_EQ(3, s.CurrentTextureUnit());
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GL_TEXTURE0 + 3, active);
    s.DisableTextureUnit(0);
}

TEST_F(RenderSupportLive, WrapModesFollowVersionAndExtensions)
{
    struct Case {
        int32_t major, minor;
        const char* extensions;
        GLenum edge, border, mirror;
    };
    // Each mode falls back in steps. Edge takes GL_CLAMP_TO_EDGE from version 1.2 or its
    // extension, else mirrored repeat if that is offered, else GL_REPEAT. Border takes
    // GL_CLAMP_TO_BORDER from 1.3 or its extension, else GL_CLAMP. The stray spaces and tab around
    // one name must not hinder the match.
    const Case cases[] = {
        {1, 1, "", GL_REPEAT, GL_CLAMP, GL_REPEAT},
        {1, 1, "GL_ARB_texture_mirrored_repeat GL_EXT_texture_edge_clamp", GL_CLAMP_TO_EDGE, GL_CLAMP,
         GL_MIRRORED_REPEAT},
        {1, 1, "GL_ARB_texture_mirrored_repeat", GL_MIRRORED_REPEAT, GL_CLAMP, GL_MIRRORED_REPEAT},
        {1, 1, "  GL_ARB_texture_border_clamp\t", GL_REPEAT, GL_CLAMP_TO_BORDER, GL_REPEAT},
        {1, 2, "", GL_CLAMP_TO_EDGE, GL_CLAMP, GL_REPEAT},
        {1, 3, "", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_REPEAT},
    };
    // All rows go through the same record, so a probe must also clear what the row before it set:
    // the fourth expects GL_REPEAT for the edge right after the third left it at
    // GL_MIRRORED_REPEAT.
    for (const Case& c : cases) {
        m_support->ProbeExtensionString(c.major, c.minor, c.extensions, &Platform::LookupGLEntryPoint);
        EXPECT_EQ(c.edge, m_support->EdgeWrapMode()) << c.major << "." << c.minor << " " << c.extensions;
        EXPECT_EQ(c.border, m_support->BorderWrapMode()) << c.major << "." << c.minor << " " << c.extensions;
        EXPECT_EQ(c.mirror, m_support->MirrorWrapMode()) << c.major << "." << c.minor << " " << c.extensions;
    }
}

// Imitates a driver that names an extension but lacks one of its functions. One entry point each
// is withheld from framebuffer blit and occlusion query; other names resolve as usual.
void* LookupWithoutBlit(const char* name)
{
    if (std::strcmp(name, "glBlitFramebufferEXT") == 0 || std::strcmp(name, "glGetQueryObjectuivARB") == 0)
        return nullptr;
    return Platform::LookupGLEntryPoint(name);
}

TEST_F(RenderSupportLive, CapabilityNeedsEveryEntryPoint)
{
    CRenderSupport& s = *m_support;
    // Blit and occlusion query are both named in the text, so their flags can be false here just
    // because of the withheld functions.
    s.ProbeExtensionString(2, 1,
                           "GL_EXT_framebuffer_object GL_EXT_framebuffer_blit GL_ARB_occlusion_query "
                           "GL_ARB_multitexture GL_ARB_fragment_program",
                           &LookupWithoutBlit);
    EXPECT_TRUE(s.FRAMEBUFFER_OBJECT);
    EXPECT_TRUE(s.MULTITEXTURE);
    EXPECT_TRUE(s.PROGRAMS);
    EXPECT_FALSE(s.FRAMEBUFFER_BLIT);
    EXPECT_FALSE(s.OCCLUSION_QUERY);
    EXPECT_NE(nullptr, s.glGenQueriesARB);  // what was found stays stored
    EXPECT_FALSE(s.TEXTURE_RECT);           // not named: cleared by the replay

    // Null extension text counts as naming nothing: flags and function pointers from the previous
    // probe are both cleared.
    s.ProbeExtensionString(2, 1, nullptr, &LookupWithoutBlit);
    EXPECT_FALSE(s.FRAMEBUFFER_OBJECT);
    EXPECT_EQ(nullptr, s.glBindFramebufferEXT);
}

TEST_F(RenderSupportLive, OverridesReplaceProbedValues)
{
    CGfxOverrides overrides;
    overrides.SetValue("framebuffer_object", 0.0);  // names match in any case
    // Integer capabilities drop the fraction, so 3.9 becomes 3 and is not rounded to 4.
    overrides.SetValue("NUM_TEXTURE_UNITS", 3.9);
    overrides.SetValue("DEPTH_PEEL_FUDGE", 0.5);
    // Any nonzero value switches a flag on, not just 1.
    overrides.SetValue("FORCE_PEELING", 2.0);
    overrides.SetValue("USE_FLOAT_COLOUR_TARGETS_IN_FBOS", 1.0);
    overrides.SetValue("NEEDS_FBO_TEXTURE_FLIP", 1.0);
    CRenderSupport s(CRenderInitOptions(), overrides, CRenderTestResults());
    EXPECT_FALSE(s.FRAMEBUFFER_OBJECT);
    EXPECT_EQ(3, s.NUM_TEXTURE_UNITS);
    EXPECT_FLOAT_EQ(0.5f, s.DEPTH_PEEL_FUDGE);
    EXPECT_TRUE(s.FORCE_PEELING);
    EXPECT_TRUE(s.USE_FLOAT_COLOUR_TARGETS_IN_FBOS);
    EXPECT_TRUE(s.NEEDS_FBO_TEXTURE_FLIP);
    EXPECT_TRUE(s.AdvancedShading());  // not recomputed after the overrides
    EXPECT_TRUE(s.FRAMEBUFFER_BLIT);
    // FORCE_PEELING is on in this record, yet it cannot make up for absent framebuffer objects.
    EXPECT_FALSE(s.CanPeel());  // no framebuffer objects
}

TEST_F(RenderSupportLive, PeelingVerdictFromTestResults)
{
    CRenderTestResults results;
    // With the self-test passed in these respects, the precision fudge alone decides the first
    // verdict: 2e-4 is too coarse for peeling, while 1e-6 further down is accepted.
    results.m_testsRun = results.m_hasBasicExtensions = results.m_basicFboOk = true;
    results.m_fboTextureFlip = true;
    results.m_fragPosX = 7;
    results.m_precisionFudge = 2e-4f;
    CRenderSupport coarse(CRenderInitOptions(), m_overrides, results);
    EXPECT_FALSE(coarse.CanPeel());
    EXPECT_TRUE(coarse.NEEDS_FBO_TEXTURE_FLIP);
    EXPECT_EQ(7, coarse.m_fragPosX);
    EXPECT_FLOAT_EQ(2e-4f, coarse.DEPTH_PEEL_FUDGE);

    CGfxOverrides force;
    force.SetValue("FORCE_PEELING", 1.0);
    // Forcing overrules the coarse fudge, with the results otherwise unchanged.
    EXPECT_TRUE(CRenderSupport(CRenderInitOptions(), force, results).CanPeel());

    results.m_precisionFudge = 1e-6f;
    EXPECT_TRUE(CRenderSupport(CRenderInitOptions(), m_overrides, results).CanPeel());
    // The fudge stays at the accepted 1e-6, so the refusal comes from the failed framebuffer test.
    results.m_basicFboOk = false;
    EXPECT_FALSE(CRenderSupport(CRenderInitOptions(), m_overrides, results).CanPeel());
}

}  // namespace
}  // namespace OrvalisSDK
