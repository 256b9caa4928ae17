// The sample carton as the user first sees it: loaded through the real import and material path,
// lit by the studio package the viewer ships, rendered offscreen. Its front panel is looked at
// straight on, so millimetres of the print land on known pixels, and the print finish must show:
// the spot varnish adds a bright, neutral reflection to the navy ink it covers, the metallic
// ink a warm, strong one to the ochre it shares with a plain band beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "render/frame/CRenderEngine.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "sceneio/environment/CEnvironmentLoader.h"
#include "sceneio/import/LoadModelFile.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;

namespace {

// The box and where its front panel's finishes sit, in millimetres from the panel's top-left
// corner (as make_carton.py lays them out).
constexpr float kWidth = 70, kHeight = 120, kDepth = 30;
struct Patch {
    float x, y, half;
};
constexpr Patch kPlainNavy{64.0F, 52.0F, 1.0F}, kVarnishedNavy{18.5F, 52.0F, 0.8F};
constexpr Patch kPlainOchre{8.5F, 104.0F, 1.0F}, kMetallicOchre{54.0F, 104.0F, 2.0F};

constexpr int kImageWidth = 300, kImageHeight = 480;
constexpr float kFov = 40.0F, kDistance = 200.0F;

class SampleCartonRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneShaderCreators();
        m_model = LoadModelFile(QUEN_TEST_DATA_DIR "/carton/carton.dae", CPtr<CProgressReporter>());
        ASSERT_TRUE(m_model);
        CBoundingSphereVisitor bounds;
        m_model->Accept(bounds);
        m_centre = bounds.Sphere().Centre();

        CRenderOffscreen target(4, kImageWidth, kImageHeight, true);
        if (!target.IsValid())
            GTEST_SKIP() << "no offscreen GL context";
        CRenderEngine engine;
        ASSERT_EQ(engine.Init(&target, CRenderInitOptions(), CGfxOverrides()), 0);
        CEnvironmentLoader loader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
        CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
        const std::string studio = QUEN_STUDIO_ENVIRONMENT;
        ASSERT_TRUE(loader.LoadFromFile(std::wstring(studio.begin(), studio.end()), faces, nullptr, &engine,
                                        nullptr));
        CViewDesc view;
        view.SetViewport(kImageWidth, kImageHeight);
        view.SetFov(kFov);
        view.SetDirection(CVector3(0, 0, -1));
        view.SetEye(m_centre + CVector3(0, 0, kDepth / 2 + kDistance));
        view.SetNearFar(kDistance / 2, kDistance * 2);
        engine.SetView(view);
        engine.SetScene(m_model);
        engine.Render(true);
        m_frame.reset(target.ReadPixels(0, 0, kImageWidth, kImageHeight));
        ASSERT_TRUE(m_frame);
    }

    // The mean colour (0 to 255 a channel) of the pixels a patch of the front panel covers.
    std::vector<double> Mean(const Patch& patch) const
    {
        // The panel lies kDistance in front of the eye; the field of view is vertical.
        const float pixelsPerMm = kImageHeight / 2.0F / (kDistance * std::tan(kFov / 2 * 3.14159265F / 180));
        auto column = [&](float x) { return int(kImageWidth / 2.0F + (x - kWidth / 2) * pixelsPerMm); };
        auto row = [&](float y) { return int(kImageHeight / 2.0F + (y - kHeight / 2) * pixelsPerMm); };
        std::vector<double> sum(3, 0.0);
        int count = 0;
        for (int y = row(patch.y - patch.half); y <= row(patch.y + patch.half); ++y)
            for (int x = column(patch.x - patch.half); x <= column(patch.x + patch.half); ++x, ++count)
                for (uint32_t c = 0; c < 3; ++c)
                    sum[c] += *m_frame->PixelU8(uint32_t(x), uint32_t(y), c);
        for (double& s : sum)
            s /= count;
        return sum;
    }

    CPtr<CSceneNode> m_model;
    CVector3 m_centre;
    std::unique_ptr<CCanvasU8> m_frame;
};

TEST_F(SampleCartonRender, VarnishAndMetallicInkReflectOverThePlainPrint)
{
    const std::vector<double> plainNavy = Mean(kPlainNavy), varnished = Mean(kVarnishedNavy);
    const std::vector<double> plainOchre = Mean(kPlainOchre), metallic = Mean(kMetallicOchre);
    // The plain print is the ink under a soft light: navy stays dark and blue.
    EXPECT_LT(plainNavy[0], 90);
    EXPECT_GT(plainNavy[2], plainNavy[0]);
    // Varnish: the same ink, markedly brighter, the added light grey.
    double added[3], metal[3];
    for (int c = 0; c < 3; ++c) {
        added[c] = varnished[c] - plainNavy[c];
        metal[c] = metallic[c] - plainOchre[c];
        EXPECT_GT(added[c], 25) << "channel " << c;
    }
    EXPECT_LT(std::fabs(added[0] - added[2]), 0.25 * added[1]);
    // Metallic ink: the same ochre, brighter by a yellow reflection (red and green more than blue).
    EXPECT_GT(metal[0], 40);
    EXPECT_GT(metal[1], 40);
    EXPECT_GT(std::min(metal[0], metal[1]), metal[2] + 20);
}

TEST(LoadModelFile, AFileThatFailsGivesNoModelAndItsReason)
{
    std::vector<ModelLoadFailure> failures;
    EXPECT_FALSE(
        LoadModelFile(QUEN_TEST_DATA_DIR "/carton/absent.dae", CPtr<CProgressReporter>(), &failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].result, 2);
}

}  // namespace
