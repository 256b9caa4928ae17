// The sample carton as the user first sees it: loaded through the real import and material path,
// lit by the studio package the viewer ships, rendered offscreen. Its front panel is looked at
// straight on, so millimetres of the print land on known pixels, and the print finish must show:
// the spot varnish adds a bright, neutral reflection to the navy ink it covers, the metallic
// ink a warm, strong one to the ochre it shares with a plain band beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "StudioRenderSupport.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "sceneio/import/LoadModelFile.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::StudioRenderTest;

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

        CViewDesc view;
        view.SetViewport(kImageWidth, kImageHeight);
        view.SetFov(kFov);
        view.SetDirection(CVector3(0, 0, -1));
        view.SetEye(m_centre + CVector3(0, 0, kDepth / 2 + kDistance));
        view.SetNearFar(kDistance / 2, kDistance * 2);
        StudioFrame frame = RenderInStudio(m_model, view);
        if (!frame.hasContext)
            GTEST_SKIP() << "no offscreen GL context";
        ASSERT_TRUE(frame.lit);
        m_frame = std::move(frame.pixels);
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

// The README's picture: the carton seen from the front left and above. Two columns of the front
// panel's margin carry only the navy ink and its hairlines (one every 1.5 mm); averaged over one
// hairline period the light along them must change gradually, with no step where the light
// looked up for the panel crosses from one cube face to the next.
TEST_F(SampleCartonRender, ThePlainMarginOfTheFrontPanelShowsNoLightingStep)
{
    CBoundingSphereVisitor bounds;
    m_model->Accept(bounds);
    CViewDesc view;
    view.SetViewport(800, 600);
    view.SetFov(40.0F);
    view.FitSphereAtAngles(bounds.Sphere(), 35.0F, 30.0F, true);
    const StudioFrame frame = RenderInStudio(m_model, view);
    ASSERT_TRUE(frame.pixels);
    // A point of the front panel, in millimetres from its top-left corner.
    auto panel = [&](float x, float y) {
        return m_centre + CVector3(x - kWidth / 2, kHeight / 2 - y, kDepth / 2);
    };
    constexpr float kPeriod = 1.5F, kStep = 0.05F;
    for (const float x : {4.5F, 65.0F}) {
        SCOPED_TRACE("column at " + std::to_string(x) + " mm");
        std::vector<double> luminance;
        for (float y = 4.0F; y <= 116.0F; y += kStep) {
            float column = 0, row = 0;
            Project(view, panel(x, y), column, row);
            const CCanvasU8& pixels = *frame.pixels;
            ASSERT_TRUE(column >= 0 && row >= 0 && column < pixels.Width() && row < pixels.Height());
            double sum = 0;
            for (uint32_t c = 0; c < 3; ++c)
                sum += *pixels.PixelU8(uint32_t(column), uint32_t(row), c);
            luminance.push_back(sum / 3);
        }
        const size_t window = size_t(kPeriod / kStep);
        std::vector<double> mean;
        for (size_t i = 0; i + window <= luminance.size(); ++i)
            mean.push_back(
                std::accumulate(luminance.begin() + long(i), luminance.begin() + long(i + window), 0.0) /
                double(window));
        double largest = 0;
        for (size_t i = 0; i + window < mean.size(); ++i)
            largest = std::max(largest, std::fabs(mean[i + window] - mean[i]));
        EXPECT_LT(largest, 4.0);
    }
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
