// Writes a plain studio lighting environment package for the viewer, at build time: a soft grey
// sky, light that is bright from above and dimmer from below, no point lights worth the name. It
// is made with the package writer the tests use, so the viewer has something to light a model
// with before the user loads a captured environment.
//
//   make-studio-environment <output file>

#include <cstdio>

#include "sceneio/EnvironmentPackageSupport.h"

using namespace OrvalisSDK::EnvironmentPackageTest;

namespace {

// The brightness of each face, in the face order xpos, xneg, ypos, yneg, zpos, zneg.
const float kLight[6] = {0.75F, 0.6F, 0.95F, 0.35F, 0.8F, 0.55F};

// A face of a vertical gradient around the level (lighter at the top), so the sky is not flat.
Bytes GreyFace(std::uint32_t side, float level, float spread)
{
    CodecTest::JpegFixture fixture;
    fixture.width = side;
    fixture.height = side;
    for (std::uint32_t y = 0; y < side; ++y) {
        const float value = level + spread * (0.5F - float(y) / float(side));
        const auto byte = std::uint8_t(std::min(255.0F, std::max(0.0F, value * 255.0F)));
        for (std::uint32_t x = 0; x < side; ++x)
            fixture.pixels.insert(fixture.pixels.end(), {byte, byte, byte});
    }
    return CodecTest::EncodeJpeg(fixture);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-studio-environment <output file>\n");
        return 2;
    }
    EnvironmentPackage package;
    for (int face = 0; face < 6; ++face) {
        package.Set(FaceMember("", face), GreyFace(64, 0.55F + 0.3F * (kLight[face] - 0.6F), 0.15F));
        package.Set(FaceMember("cubic_irradiance", face), GreyFace(8, kLight[face], 0.0F));
        for (int level = 0; level < 5; ++level)
            package.Set(FaceMember(BlurPrefix(level), face), GreyFace(16, kLight[face], 0.1F));
    }
    package.Set("spectrum_00.png", SolidPng(16, 2, 128, 128, 128));
    package.Set("PointLightSources.txt", TextBytes("# studio\n1\n0\n"));
    package.Set("boxSizeMM.txt", TextBytes("20000"));
    package.Set("thumbnail.png", SolidPng(24, 24, 150, 150, 150));
    if (!package.WriteFile(argv[1])) {
        std::fprintf(stderr, "make-studio-environment: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
