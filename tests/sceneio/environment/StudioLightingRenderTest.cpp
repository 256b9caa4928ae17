// The studio lighting on curved surfaces: a smooth sphere, matt or shiny, rendered offscreen
// through the real import and material path and lit by the studio package the viewer ships,
// must shade smoothly from every side. Irradiance or blur faces that do not meet along the
// cube's edges show as flat patches with hard seams wherever a normal or a reflection crosses
// an edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "StudioRenderSupport.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/graph/CSkyBoxNode.h"
#include "sceneio/import/LoadModelFile.h"
#include "shaders/CSkyBoxShader.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::StudioRenderTest;

namespace {

// A private folder with a unit UV sphere of 96 x 48 quads with a normal at every corner, in the
// material the MTL text gives (material "m").
class SphereFolder {
public:
    explicit SphereFolder(const std::string& material)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quen_studio_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        std::ofstream(m_folder / "sphere.mtl") << "newmtl m\n" << material;
        std::ofstream obj(m_folder / "sphere.obj");
        obj << "mtllib sphere.mtl\nusemtl m\n";
        const int around = 96, down = 48;
        for (int j = 0; j <= down; ++j)
            for (int i = 0; i <= around; ++i) {
                const double theta = M_PI * j / down, phi = 2 * M_PI * i / around;
                const double x = std::sin(theta) * std::cos(phi), y = std::cos(theta),
                             z = -std::sin(theta) * std::sin(phi);
                obj << "v " << x << ' ' << y << ' ' << z << "\nvn " << x << ' ' << y << ' ' << z << '\n';
            }
        auto corner = [&](int i, int j) { return std::to_string(j * (around + 1) + i + 1); };
        auto with = [](const std::string& k) { return k + "//" + k; };
        for (int j = 0; j < down; ++j)
            for (int i = 0; i < around; ++i)
                obj << "f " << with(corner(i, j)) << ' ' << with(corner(i, j + 1)) << ' '
                    << with(corner(i + 1, j + 1)) << ' ' << with(corner(i + 1, j)) << '\n';
    }
    ~SphereFolder()
    {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }
    std::string Model() const { return (m_folder / "sphere.obj").string(); }

private:
    std::filesystem::path m_folder;
};

struct SphereCase {
    const char* name;
    const char* material;
    int largestStep;
};

TEST(StudioLighting, ASmoothSphereShadesWithoutSeamsFromEverySide)
{
    RegisterSceneShaderCreators();
    const SphereCase cases[] = {
        {"matt", "Kd 0.8 0.8 0.8\nKs 0 0 0\n", 12},
        {"shiny", "Kd 0.8 0.8 0.8\nKs 0.9 0.9 0.9\nNs 20\n", 30},
        {"mirror-like", "Kd 0.3 0.3 0.3\nKs 0.9 0.9 0.9\nNs 100\n", 30},
    };
    // The render tool's view, and views that bring the other cube edges and corners in sight.
    const struct {
        float azimuth, elevation;
    } views[] = {{35, 30}, {-125, -40}, {80, 75}, {170, 10}};
    for (const SphereCase& c : cases) {
        SphereFolder folder(c.material);
        const CPtr<CSceneNode> sphere = LoadModelFile(folder.Model(), CPtr<CProgressReporter>());
        ASSERT_TRUE(sphere) << c.name;
        CBoundingSphereVisitor bounds;
        sphere->Accept(bounds);
        for (const auto& v : views) {
            SCOPED_TRACE(std::string(c.name) + " seen from azimuth " + std::to_string(v.azimuth) +
                         ", elevation " + std::to_string(v.elevation));
            CViewDesc view;
            view.SetViewport(400, 300);
            view.SetFov(40.0F);
            view.FitSphereAtAngles(bounds.Sphere(), v.azimuth, v.elevation, true);
            const StudioFrame frame = RenderInStudio(sphere, view);
            if (!frame.hasContext)
                GTEST_SKIP() << "no offscreen GL context";
            ASSERT_TRUE(frame.lit);
            ASSERT_TRUE(frame.pixels);
            // The sphere's outline is a circle about its centre (the bounds' sphere holds the
            // unit sphere's bounding box, so only its centre is the sphere's); its rim, where
            // facets and the background meet, is left out.
            float cx = 0, cy = 0, ex = 0, ey = 0;
            Project(view, bounds.Sphere().Centre(), cx, cy);
            CVector3 right, up;
            view.RightUp(right, up);
            Project(view, bounds.Sphere().Centre() + up, ex, ey);
            const float radius = 0.9F * std::fabs(cy - ey);
            ASSERT_GT(radius, 50.0F);
            auto inside = [&](std::uint32_t x, std::uint32_t y) {
                return std::hypot(float(x) + 0.5F - cx, float(y) + 0.5F - cy) < radius;
            };
            EXPECT_LE(LargestStep(*frame.pixels, inside), c.largestStep);
        }
    }
}

// The sky around the model: the package's sky-box faces on the viewer's sky box, seen from inside
// towards a corner, where three faces meet, show one continuous sky, brighter above than below and
// brightest towards the key light (above, in front and to the left).
TEST(StudioLighting, TheSkyBoxFacesMeetWithoutSeamsAndTheSkyIsAboveTheFloor)
{
    CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
    ASSERT_TRUE(LoadStudioSky(faces));
    CPtr<CSkyBoxNode> sky(new CSkyBoxNode(20000.0F));
    for (int f = 0; f < CEnvironmentLoader::kFaces; ++f) {
        CPtr<CShader> shader(new CSkyBoxShader);
        shader->SetCanvas("cubeface", CPtr<CCanvas>(faces[f]));
        sky->SetFaceShader(shader, f);
    }
    CPtr<CSceneNode> scene(new CSceneNode);
    scene->AddChild(CPtr<CSceneNode>(sky));
    double meanUp = 0, meanDown = 0, keyCorner = 0, brightestOtherCorner = 0;
    for (const float up : {1.0F, -1.0F})
        for (const float x : {1.0F, -1.0F})
            for (const float z : {1.0F, -1.0F}) {
                SCOPED_TRACE("towards " + std::to_string(x) + ", " + std::to_string(up) + ", " +
                             std::to_string(z));
                CViewDesc view;
                view.SetViewport(200, 200);
                view.SetFov(90.0F);
                view.SetNearFar(1.0F, 30000.0F);
                view.SetDirection(CVector3(x, up, z));
                const StudioFrame frame = RenderInStudio(scene, view);
                if (!frame.hasContext)
                    GTEST_SKIP() << "no offscreen GL context";
                ASSERT_TRUE(frame.pixels);
                EXPECT_LE(LargestStep(*frame.pixels, [](std::uint32_t, std::uint32_t) { return true; }), 4);
                double sum = 0;
                for (std::uint32_t y = 0; y < 200; ++y)
                    for (std::uint32_t column = 0; column < 200; ++column)
                        sum += *frame.pixels->PixelU8(column, y, 1);
                const double mean = sum / (200.0 * 200.0);
                (up > 0 ? meanUp : meanDown) += mean / 4.0;
                if (x < 0 && up > 0 && z > 0)
                    keyCorner = mean;
                else
                    brightestOtherCorner = std::max(brightestOtherCorner, mean);
            }
    EXPECT_GT(meanUp, meanDown + 40.0);
    EXPECT_GT(keyCorner, brightestOtherCorner + 10.0);
}

}  // namespace
