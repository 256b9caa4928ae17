#include "imaging/codecs/JpegLoader.h"
#include "core/memory/CLoadAllowance.h"
#include "support/ChildCost.h"
#include "support/SharedTestData.h"

#include "CanvasTestSupport.h"
#include "CodecTestSupport.h"
#include "imaging/codecs/JpegxxLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace OrvalisSDK;
using namespace CodecTest;

namespace {

Bytes JpegOf(uint32_t width, uint32_t height, int components, int densityUnit = 0, int density = 1)
{
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.components = components;
    fixture.inSpace = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    fixture.pixels = Gradient(width, height, uint32_t(components));
    fixture.densityUnit = densityUnit;
    fixture.xDensity = density;
    fixture.yDensity = density;
    return EncodeJpeg(fixture);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(JpegLoader, GreyAndColourCanvasesTaggedSRGB)
{
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        const Bytes file = JpegOf(21, 13, components);
        JpegLoader loader;
        const CPtr<CCanvasU8> canvas = loader.Load(file);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->Width(), 21u);
        EXPECT_EQ(canvas->Height(), 13u);
        EXPECT_EQ(canvas->Channels(), uint32_t(components));
        EXPECT_EQ(canvas->ColourProfile(), 1);
        Bytes raster;
        jpegxx::ReadJpegImage(file.begin(), file.end(), std::back_inserter(raster), 8192);
        EXPECT_EQ(CanvasTest::RoiBytes(*canvas), raster);  // top row first, no padding lost
    }
}

TEST(JpegLoader, FailuresGiveAnEmptyPointer)
{
    const Bytes good = JpegOf(16, 16, 3);
    Bytes oversized = good;
    PatchJpegSize(oversized, 65000, 65000);
    PngFixture png;
    png.rows = {1, 2, 3};
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", Bytes()},
        {"CMYK", JpegOf(8, 8, 4)},
        {"truncated", Cut(good, good.size() / 2)},
        {"oversized header", oversized},
        {"a PNG", EncodePng(png)},
    };
    JpegLoader loader;
    for (const auto& c : cases)
        EXPECT_FALSE(loader.Load(c.second)) << c.first;
}

// Small files whose headers declare huge images, or whose data ends early: each fails, and
// before anything near the declared size is allocated.
TEST(JpegLoader, HostileFilesFailSmall)
{
    Bytes claimsHuge = JpegOf(9, 7, 1);
    PatchJpegSize(claimsHuge, 46000, 46000);
    JpegFixture progressive;
    progressive.width = 9;
    progressive.height = 7;
    progressive.pixels = Gradient(9, 7, 3);
    progressive.progressive = true;
    Bytes progressiveClaimsHuge = EncodeJpeg(progressive);
    PatchJpegSize(progressiveClaimsHuge, 63103, 4224);
    // A whole image whose entropy data stops halfway (the end marker follows at once): the
    // decoder would fill the rest with grey and only warn.
    JpegFixture noisy;
    noisy.width = 64;
    noisy.height = 64;
    for (uint32_t i = 0; i < 64 * 64 * 3; ++i)
        noisy.pixels.push_back(uint8_t((i * 2654435761u) >> 24));
    const Bytes whole = EncodeJpeg(noisy);
    Bytes cutShort = Cut(whole, whole.size() * 6 / 10);
    cutShort.insert(cutShort.end(), {0xFF, 0xD9});
    const std::pair<const char*, Bytes> cases[] = {
        {"frame declares 46000 x 46000", claimsHuge},
        {"progressive frame declares 63103 x 4224", progressiveClaimsHuge},
        {"data ends early", cutShort},
    };
    ASSERT_TRUE(JpegLoader().Load(whole));
    for (const auto& c : cases) {
        TestSupport::ExpectFailsSmall(c.first, [&] { return !JpegLoader().Load(c.second); });
    }
}

namespace {

constexpr std::uint64_t kMB = std::uint64_t(1) << 20;

CLoadAllowance::Limits DecodeLimit(std::uint64_t bytes)
{
    CLoadAllowance::Limits limits;
    limits.decodeBytes = bytes;
    return limits;
}

// Sets the limits of loads for one test and puts back the ones in force.
struct LoadLimitsScope {
    explicit LoadLimitsScope(const CLoadAllowance::Limits& limits) { CLoadAllowance::SetLimits(limits); }
    ~LoadLimitsScope() { CLoadAllowance::SetLimits(saved); }
    CLoadAllowance::Limits saved = CLoadAllowance::CurrentLimits();
};

}  // namespace

// Every scan passes over the blocks of its components: each scan's coefficients (128 bytes a
// block) are charged to the load's decoding work before it is decoded, whatever size the image
// is decoded at, and the decode stops at the first scan past what the load may still spend.
TEST(JpegLoader, ScansAreChargedToTheLoadsDecodingWork)
{
    constexpr std::uint64_t kBlock = 128;
    JpegFixture colour;  // 4:2:0 at 64 x 64: 64 luma blocks and 16 of each colour
    colour.width = colour.height = 64;
    colour.pixels = Gradient(64, 64, 3);
    const Bytes baseline = EncodeJpeg(colour);
    colour.progressive = true;  // the library's ten scans: luma six times, each colour four
    const Bytes progressive = EncodeJpeg(colour);
    const struct {
        const char* what;
        Bytes jpeg;
        std::uint64_t work;
    } cases[] = {
        {"baseline colour", baseline, 96 * kBlock},
        {"progressive colour", progressive, (6 * 64 + 8 * 16) * kBlock},
        {"253 scans of a grey 64 x 64", ManyScanJpeg(64, 4), 253 * 64 * kBlock},
        {"arithmetic coded", ManyScanJpeg(64, 4, true), 253 * 64 * kBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t side : {0, 8}) {
            CLoadAllowance allowance(DecodeLimit(CLoadAllowance::kNoLimit));
            const CLoadAllowance::Scope scope(&allowance);
            imagexx::decode_bounds bounds;
            bounds.max_side = side;
            ImageLoader::Failure failure = ImageLoader::Failure::none;
            const CPtr<CCanvasU8> image = JpegLoader().Load(c.jpeg, bounds, failure);
            ASSERT_TRUE(image);
            EXPECT_EQ(side ? 8u : 64u, image->Width());
            EXPECT_EQ(allowance.Used(CLoadAllowance::Kind::decode), c.work);
        }
        // One byte short of the work: the last scan is refused, nothing of it is taken.
        CLoadAllowance tooLittle(DecodeLimit(c.work - 1));
        const CLoadAllowance::Scope scope(&tooLittle);
        ImageLoader::Failure failure = ImageLoader::Failure::none;
        EXPECT_FALSE(JpegLoader().Load(c.jpeg, imagexx::decode_bounds(), failure));
        EXPECT_EQ(ImageLoader::Failure::beyond_work, failure);
        EXPECT_LE(tooLittle.Used(CLoadAllowance::Kind::decode), c.work - 1);
        EXPECT_EQ(tooLittle.Refusal().rfind(
                      "a safety limit was reached: decoding the images would pass over more than ", 0),
                  0u)
            << tooLittle.Refusal();
    }
}

// The work is the load's as a whole: images of one load share it, so a load of many costly images
// stops once their sum passes it; outside a load each decode is bounded alone by the work one
// load may spend.
TEST(JpegLoader, DecodingWorkIsBoundedForTheWholeLoad)
{
    const Bytes jpeg = ManyScanJpeg(64, 4);  // 253 scans of 64 blocks: 2 072 576 bytes of work
    {
        CLoadAllowance allowance(DecodeLimit(3 * kMB));
        const CLoadAllowance::Scope scope(&allowance);
        ImageLoader::Failure failure = ImageLoader::Failure::none;
        EXPECT_TRUE(JpegLoader().Load(jpeg, imagexx::decode_bounds(), failure));
        EXPECT_FALSE(JpegLoader().Load(jpeg, imagexx::decode_bounds(), failure));
        EXPECT_EQ(ImageLoader::Failure::beyond_work, failure);
    }
    const LoadLimitsScope limits(DecodeLimit(3 * kMB));
    ASSERT_EQ(CLoadAllowance::Current(), nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(JpegLoader().Load(jpeg)) << i;
    const LoadLimitsScope tight(DecodeLimit(1 * kMB));
    ImageLoader::Failure failure = ImageLoader::Failure::none;
    EXPECT_FALSE(JpegLoader().Load(jpeg, imagexx::decode_bounds(), failure));
    EXPECT_EQ(ImageLoader::Failure::beyond_work, failure);
}

// The file's density is decoded but the canvas keeps its own default physical size.
TEST(JpegLoader, DensityDoesNotReachTheCanvas)
{
    JpegLoader loader;
    const CPtr<CCanvasU8> dense = loader.Load(JpegOf(600, 8, 1, 1, 300));
    const CPtr<CCanvasU8> plain = loader.Load(JpegOf(600, 8, 1));
    ASSERT_TRUE(dense && plain);
    EXPECT_EQ(dense->PhysicalWidth(), plain->PhysicalWidth());
    EXPECT_EQ(dense->PhysicalHeight(), plain->PhysicalHeight());
}

TEST(JpegLoader, LoadsRealWorldTextures)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    const std::string root = QUEN_SHARED_TESTDATA_DIR "/models/";
    const struct {
        const char* path;
        uint32_t width;
        uint32_t height;
    } files[] = {
        {"Collada/sphere_sample.jpg", 640, 480}, {"Collada/duck_sample.jpg", 640, 480},
        {"OBJ/wal67ar_small.jpg", 250, 250},     {"OBJ/wal69ar_small.jpg", 250, 250},
        {"OBJ/engineflare1.jpg", 128, 128},      {"OBJ/SpiderTex.jpg", 249, 250},
        {"OBJ/drkwood2.jpg", 768, 768},
    };
    JpegLoader loader;
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        const Bytes bytes = ReadFile(root + f.path);
        ASSERT_FALSE(bytes.empty());
        const CPtr<CCanvasU8> canvas = loader.Load(bytes);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->Width(), f.width);
        EXPECT_EQ(canvas->Height(), f.height);
        EXPECT_EQ(canvas->Channels(), 3u);
    }
}
