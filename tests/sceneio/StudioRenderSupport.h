#pragma once
// Offscreen renders lit by the studio package the viewer ships (QUEN_STUDIO_ENVIRONMENT), and
// the measures the lighting tests take of them: where a view puts a world point, and the
// largest step between neighbouring pixels.

#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "render/frame/CRenderEngine.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/camera/CViewDesc.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/environment/CEnvironmentLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace OrvalisSDK {
namespace StudioRenderTest {

struct StudioFrame {
    bool hasContext = false;  // false: no offscreen GL context here, nothing was tried
    bool lit = false;         // the studio package loaded
    std::unique_ptr<CCanvasU8> pixels;
};

inline std::wstring StudioPackage()
{
    const std::string studio = QUEN_STUDIO_ENVIRONMENT;
    return std::wstring(studio.begin(), studio.end());
}

// The studio package's six sky-box faces; false when it does not load.
inline bool LoadStudioSky(CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces])
{
    CEnvironmentLoader loader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
    return loader.LoadFromFile(StudioPackage(), faces, nullptr, nullptr, nullptr);
}

// The scene drawn from the view (its viewport gives the size), lit by the studio package.
inline StudioFrame RenderInStudio(const CPtr<CSceneNode>& scene, const CViewDesc& view)
{
    StudioFrame frame;
    const int width = view.ViewportWidth(), height = view.ViewportHeight();
    CRenderOffscreen target(4, width, height, true);
    frame.hasContext = target.IsValid();
    if (!frame.hasContext)
        return frame;
    CRenderEngine engine;
    if (engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0)
        return frame;
    CEnvironmentLoader loader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
    CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
    frame.lit = loader.LoadFromFile(StudioPackage(), faces, nullptr, &engine, nullptr);
    engine.SetView(view);
    engine.SetScene(scene);
    engine.Render(true);
    frame.pixels.reset(target.ReadPixels(0, 0, width, height));
    return frame;
}

// The pixel (column, row from the top) where the view shows a world point in front of it.
inline void Project(const CViewDesc& view, const CVector3& point, float& column, float& row)
{
    CVector3 right, up;
    view.RightUp(right, up);
    const CVector3 d = point - view.Eye();
    const float depth = Dot(d, view.Direction());
    const float scale = view.ViewportHeight() / 2.0F / std::tan(view.Fov() / 2.0F * 3.14159265F / 180.0F);
    column = view.ViewportWidth() / 2.0F + Dot(d, right) / depth * scale;
    row = view.ViewportHeight() / 2.0F - Dot(d, up) / depth * scale;
}

// The largest difference in any channel between a pixel and its right or lower neighbour,
// over the pixels for which inside(column, row) holds together with both neighbours.
template <class Inside>
int LargestStep(const CCanvasU8& frame, const Inside& inside)
{
    int largest = 0;
    for (std::uint32_t y = 0; y + 1 < frame.Height(); ++y)
        for (std::uint32_t x = 0; x + 1 < frame.Width(); ++x) {
            if (!inside(x, y) || !inside(x + 1, y) || !inside(x, y + 1))
                continue;
            for (std::uint32_t c = 0; c < 3; ++c) {
                const int here = *frame.PixelU8(x, y, c);
                largest = std::max({largest, std::abs(here - int(*frame.PixelU8(x + 1, y, c))),
                                    std::abs(here - int(*frame.PixelU8(x, y + 1, c)))});
            }
        }
    return largest;
}

}  // namespace StudioRenderTest
}  // namespace OrvalisSDK
