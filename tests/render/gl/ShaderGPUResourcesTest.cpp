#include "render/gl/ShaderGPUResources.h"

#include <gtest/gtest.h>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CTexture.h"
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
