// Writes the viewer's studio lighting environment package, at build time. The package describes
// one smooth grey surrounding: a sky that brightens towards the zenith, a darker floor, and a soft
// key light above, in front and to the left, white where it is brightest. Every image in it is
// computed from that one surrounding, so that the sky-box faces, the irradiance faces and the
// blur levels agree along the cube's edges:
//   - the sky-box faces and blur level 0 are the surrounding itself;
//   - the irradiance faces are its cosine-weighted average over the hemisphere around each direction;
//   - blur levels 1 to 4 are its averages under lobes max(0, cos)^p of growing width.
// It is made with the package writer the tests use, so the viewer has something to light a model
// with before the user loads a captured environment.
//
//   make-studio-environment <output file>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sceneio/EnvironmentPackageSupport.h"

using namespace OrvalisSDK::EnvironmentPackageTest;

namespace {

struct Direction {
    double x, y, z;
};

double Dot(const Direction& a, const Direction& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Direction Normalised(const Direction& d)
{
    const double length = std::sqrt(Dot(d, d));
    return {d.x / length, d.y / length, d.z / length};
}

// The unnormalised world direction at face coordinates (s, t) in [-1, 1] of a face (order xpos,
// xneg, ypos, yneg, zpos, zneg; s grows along an image row, t down the rows). The lookups address
// the faces as cube maps do (the image's first row at t = -1), with a direction whose z is the
// world's negated; the sky box shows each face image on its box side in the same orientation.
Direction FaceDirection(int face, double s, double t)
{
    switch (face) {
    case 0: return {1, -t, s};
    case 1: return {-1, -t, -s};
    case 2: return {s, 1, -t};
    case 3: return {s, -1, t};
    case 4: return {s, -t, -1};
    default: return {-s, -t, 1};
    }
}

// The surrounding's brightness before it is scaled to peak at white.
double UnscaledSurrounding(const Direction& d)
{
    static const Direction key = Normalised({-1.0, 1.2, 1.0});
    const double sky = 0.55 + 0.30 * d.y;
    const double light = 0.45 * std::exp(4.0 * (Dot(d, key) - 1.0));
    return sky + light;
}

// The largest of f over the directions of a fine grid on the cube's faces.
template <class Function>
double Peak(const Function& f)
{
    constexpr int kSide = 96;
    double peak = 0.0;
    for (int face = 0; face < 6; ++face)
        for (int row = 0; row < kSide; ++row)
            for (int column = 0; column < kSide; ++column)
                peak = std::max(peak, f(Normalised(FaceDirection(face, 2.0 * (column + 0.5) / kSide - 1.0,
                                                                 2.0 * (row + 0.5) / kSide - 1.0))));
    return peak;
}

// The surrounding's brightness (0 to 1, white in its brightest direction) seen in world
// direction d (unit, y up, z towards the viewer's default position).
double Surrounding(const Direction& d)
{
    static const double peak = Peak(UnscaledSurrounding);
    return UnscaledSurrounding(d) / peak;
}

// The surrounding sampled over the whole sphere, each sample with its solid angle.
struct Sample {
    Direction direction;
    double radiance;
    double solidAngle;
};

std::vector<Sample> SampleSurrounding(int side)
{
    std::vector<Sample> samples;
    samples.reserve(std::size_t(6) * side * side);
    for (int face = 0; face < 6; ++face)
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const double s = 2.0 * (column + 0.5) / side - 1.0, t = 2.0 * (row + 0.5) / side - 1.0;
                const double r2 = 1.0 + s * s + t * t;
                const Direction d = Normalised(FaceDirection(face, s, t));
                samples.push_back({d, Surrounding(d), 4.0 / (double(side) * side * r2 * std::sqrt(r2))});
            }
    return samples;
}

// max(0, c)^power for a whole power, by squaring.
double Lobe(double c, int power)
{
    if (c <= 0.0)
        return 0.0;
    double result = 1.0;
    for (double base = c; power > 0; power >>= 1, base *= base)
        if (power & 1)
            result *= base;
    return result;
}

// The surrounding averaged around direction d under the lobe max(0, cos)^power (power 1: the
// cosine-weighted irradiance, normalised so a uniform surrounding gives back its brightness).
double Convolved(const std::vector<Sample>& samples, const Direction& d, int power)
{
    double sum = 0.0, weight = 0.0;
    for (const Sample& sample : samples) {
        const double w = Lobe(Dot(sample.direction, d), power) * sample.solidAngle;
        sum += w * sample.radiance;
        weight += w;
    }
    return sum / weight;
}

// A grey JPEG face of side x side pixels whose brightness at each pixel centre is value(direction).
template <class Value>
Bytes Face(int face, int side, const Value& value)
{
    CodecTest::JpegFixture fixture;
    fixture.width = std::uint32_t(side);
    fixture.height = std::uint32_t(side);
    fixture.quality = 98;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const double s = 2.0 * (column + 0.5) / side - 1.0, t = 2.0 * (row + 0.5) / side - 1.0;
            const double v = value(Normalised(FaceDirection(face, s, t)));
            const auto byte = std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
            fixture.pixels.insert(fixture.pixels.end(), {byte, byte, byte});
        }
    return CodecTest::EncodeJpeg(fixture);
}

constexpr int kSkySide = 128;
constexpr int kIrradianceSide = 16;
constexpr int kBlurSide = 32;
constexpr int kSharpBlurSide = 64;
constexpr int kSampleSide = 32;
// The lobe powers of blur levels 1 to 4 (level 0 is the surrounding itself).
constexpr int kBlurPower[5] = {0, 64, 16, 6, 2};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-studio-environment <output file>\n");
        return 2;
    }
    const std::vector<Sample> samples = SampleSurrounding(kSampleSide);
    EnvironmentPackage package;
    for (int face = 0; face < 6; ++face) {
        package.Set(FaceMember("", face), Face(face, kSkySide, Surrounding));
        package.Set(
            FaceMember("cubic_irradiance", face),
            Face(face, kIrradianceSide, [&](const Direction& d) { return Convolved(samples, d, 1); }));
        package.Set(FaceMember(BlurPrefix(0), face), Face(face, kSharpBlurSide, Surrounding));
        for (int level = 1; level < 5; ++level)
            package.Set(FaceMember(BlurPrefix(level), face), Face(face, kBlurSide, [&](const Direction& d) {
                            return Convolved(samples, d, kBlurPower[level]);
                        }));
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
