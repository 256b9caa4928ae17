// Every OBJ file of the shared test data loads through the real registry and renders through
// the render tool: the model covers the centre of the fitted view, the corners show the
// background.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/codecs/PNGLoader.h"

using namespace OrvalisSDK;

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RealModelsRender, EveryObjFileShowsOnItsBackground)
{
    const std::filesystem::path folder = std::filesystem::path(QUEN_SHARED_TESTDATA_DIR) / "models" / "OBJ";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no shared test data at " << folder;
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "quen_sceneio_render.png";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".obj")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        const std::string command = std::string("'") + QUEN_RENDER_TOOL + "' '" + entry.path().string() +
                                    "' -o '" + out.string() +
                                    "' --size 96x72 --background 0,255,0 2>/dev/null";
        // Its one triangle joins three points on a line: nothing to draw, which the tool says.
        if (entry.path().filename() == "number_formats.obj") {
            EXPECT_NE(std::system(command.c_str()), 0);
            continue;
        }
        ASSERT_EQ(std::system(command.c_str()), 0);
        PNGLoader loader;
        CPtr<CCanvasU8> image = loader.Load(ReadAll(out.string()));
        ASSERT_TRUE(image);
        auto isBackground = [&](uint32_t x, uint32_t y) {
            return *image->PixelU8(x, y, 0) < 8 && *image->PixelU8(x, y, 1) > 247 &&
                   *image->PixelU8(x, y, 2) < 8;
        };
        EXPECT_TRUE(isBackground(0, 0) && isBackground(95, 0) && isBackground(0, 71) && isBackground(95, 71));
        int covered = 0;
        for (uint32_t y = 30; y < 42; ++y)
            for (uint32_t x = 42; x < 54; ++x)
                covered += isBackground(x, y) ? 0 : 1;
        EXPECT_GT(covered, 0) << "nothing of the model near the centre";
    }
    std::filesystem::remove(out);
    EXPECT_GT(files, 0);
}

}  // namespace
