#include "render/gl/ShaderGPUResources.h"

#include <gtest/gtest.h>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CTexture.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {
namespace {

using GLResourceTest::Owner;
using RenderTest::LogRecorder;

class ShaderGPUResourcesLive : public GLResourceTest::GLFixture {};

TEST_F(ShaderGPUResourcesLive, TextureIsRebuiltExactlyWhenTheStampChanges)
{
    CGLResourceManager& m = *m_manager;
    CPtr<CCanvas> canvas(new CCanvasU8(4, 4, 3, 0));
    CDirtyStamp stamp;
    CTextureBase* first =
        ShaderCanvasTexture(m, Owner(0), 1, canvas, stamp, CNV_INTERP_LINEAR, 512, TEXTURE_MIPMAP);
    ASSERT_NE(nullptr, first);
    first->Bind();
    const GLuint firstName = first->Id();
    EXPECT_EQ(first,
              ShaderCanvasTexture(m, Owner(0), 1, canvas, stamp, CNV_INTERP_LINEAR, 512, TEXTURE_MIPMAP));

    stamp.Touch();  // a new canvas was set
    CTextureBase* second = ShaderCanvasTexture(m, Owner(0), 1, canvas, stamp, CNV_INTERP_LINEAR, 512, 0);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(stamp, second->Stamp());
    EXPECT_EQ(second, m.FindTexture(Owner(0), 1));
    EXPECT_FALSE(glIsTexture(firstName));  // the old one was deleted, not leaked
    // Another shader's slot of the same index is its own.
    EXPECT_NE(second, ShaderCanvasTexture(m, Owner(1), 1, canvas, stamp, CNV_INTERP_LINEAR, 512, 0));

    // The canvas cleared: the texture goes and none is made.
    stamp.Touch();
    EXPECT_EQ(nullptr,
              ShaderCanvasTexture(m, Owner(0), 1, CPtr<CCanvas>(), stamp, CNV_INTERP_LINEAR, 512, 0));
    EXPECT_EQ(nullptr, m.FindTexture(Owner(0), 1));
}

// A model that names one image in many materials uploads it once: the slots drawn from one canvas
// with the same settings view one texture, which goes with the last of them.
TEST_F(ShaderGPUResourcesLive, SlotsDrawnFromOneCanvasShareOneTexture)
{
    CGLResourceManager& m = *m_manager;
    CPtr<CCanvas> canvas(new CCanvasU8(8, 8, 3, 0));
    const CDirtyStamp stamp;
    auto share = [&](int owner, const CDirtyStamp& at, unsigned flags) {
        CTextureBase* texture =
            ShaderSharedCanvasTexture(m, Owner(owner), 1, canvas, at, CNV_INTERP_LINEAR, 512, flags);
        EXPECT_NE(nullptr, texture);
        if (texture != nullptr)
            texture->Bind();
        return texture;
    };
    GLuint name = 0;
    for (int owner = 0; owner < 4; ++owner) {
        CTextureBase* view = share(owner, stamp, TEXTURE_MIPMAP);
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(stamp, view->Stamp());
        EXPECT_EQ(view, m.FindTexture(Owner(owner), 1));
        EXPECT_EQ(8u, view->Width());
        name = owner == 0 ? view->Id() : name;
        EXPECT_EQ(name, view->Id());
    }
    EXPECT_EQ(1u, m.SharedTextureCount());
    EXPECT_EQ(1u, m.TextureUploadCount());
    // Other settings change the texture: one of their own.
    EXPECT_NE(name, share(4, stamp, 0)->Id());
    EXPECT_EQ(2u, m.SharedTextureCount());

    // A slot stamped anew for the canvas it viewed was told the canvas changed: it gets a fresh
    // texture, which later slots share; the slots still viewing the old one keep it.
    CDirtyStamp later = stamp;
    later.Touch();
    const GLuint fresh = share(0, later, TEXTURE_MIPMAP)->Id();
    EXPECT_NE(name, fresh);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(fresh, share(5, stamp, TEXTURE_MIPMAP)->Id());
    EXPECT_EQ(3u, m.SharedTextureCount());
    for (int owner = 1; owner < 4; ++owner)
        m.EraseTexture(Owner(owner), 1);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(2u, m.SharedTextureCount());
    m.ReleaseAll();
    EXPECT_EQ(0u, m.SharedTextureCount());
    EXPECT_EQ(0, m.TextureMemory());
}

TEST_F(ShaderGPUResourcesLive, ProgramIsRebuiltWhenItsTextChangesAndAFailureIsReportedOnce)
{
    CGLResourceManager& m = *m_manager;
    const CProgramErrorReport report{"CTestShader (prog)", "Shaders/TestShader", 250};
    CDirtyStamp stamp;
    LogRecorder recorder;
    const std::string broken = "!!ARBfp1.0\nMOV result.color, nothing;\nEND\n";
    CGPUProgram* bad = ShaderFragmentProgram(m, Owner(0), 1, broken, stamp, report);
    ASSERT_NE(nullptr, bad);
    EXPECT_FALSE(bad->IsValid());
    // The driver's line, then the shader's own message and assertion report.
    ASSERT_EQ(2u, recorder.messages.size());
    EXPECT_EQ("CTestShader (prog) line " + std::to_string(bad->ErrorPosition()) + " : " + bad->ErrorString(),
              recorder.messages[1]);
    EXPECT_EQ((std::vector<std::string>{"0"}), recorder.assertions);

    // The invalid program stays filed: no recompile, no new report, until the text changes.
    EXPECT_EQ(bad, ShaderFragmentProgram(m, Owner(0), 1, broken, stamp, report));
    EXPECT_EQ(2u, recorder.messages.size());
    stamp.Touch();
    CGPUProgram* good = ShaderFragmentProgram(
        m, Owner(0), 1, "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n", stamp, report);
    EXPECT_TRUE(good->IsValid());
    EXPECT_EQ(stamp, *good->SourceStamp());
    EXPECT_EQ(good, m.FindProgram(Owner(0), 1));
    EXPECT_EQ(2u, recorder.messages.size());
}

}  // namespace
}  // namespace OrvalisSDK
