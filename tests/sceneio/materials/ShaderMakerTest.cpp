// Shaders cached by material name for one import; decoded images under their numbers.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SceneioTestSupport.h"
#include "imaging/CodecTestSupport.h"
#include "sceneio/materials/CImageLimits.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DImagePool.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

TEST(ShaderMaker, CachesByNameUntilCleared)
{
    auto factory = MakeFactory();
    Resolver r;
    C3DCommonMaterial* a = factory->CreateCommonMaterial();
    a->SetName("board");
    C3DCommonMaterial* unnamed = factory->CreateCommonMaterial();
    CPtr<CShader> first = r.maker.Resolve(a, nullptr);
    EXPECT_EQ(r.maker.Resolve(a, nullptr).Get(), first.Get());
    CPtr<CShader> none = r.maker.Resolve(unnamed, nullptr);
    EXPECT_EQ(r.maker.Resolve(unnamed, nullptr).Get(), none.Get());
    r.maker.ClearCache();
    EXPECT_NE(r.maker.Resolve(a, nullptr).Get(), first.Get());
    EXPECT_EQ(r.maker.DefaultShader().Get(), r.maker.DefaultShader().Get());
    factory->DestroyCommonMaterial(a);
    factory->DestroyCommonMaterial(unnamed);
}

// An import holds every shader it resolves: resolving many materials looks at each cache entry
// a few times in all, not once for every later material. A shader that only the cache still
// holds is never handed out again: its name makes a new one.
TEST(ShaderMaker, ManyMaterialsCostEachEntryAFewLooks)
{
    auto factory = MakeFactory();
    Resolver r;
    C3DCommonMaterial* material = factory->CreateCommonMaterial();
    constexpr std::size_t kMaterials = 5000;
    std::vector<CPtr<CShader>> held;
    for (std::size_t i = 0; i < kMaterials; ++i) {
        material->SetName(("m" + std::to_string(i)).c_str());
        held.push_back(r.maker.Resolve(material, nullptr));
        ASSERT_TRUE(held.back());
    }
    EXPECT_LE(r.maker.EntriesSwept(), 2 * kMaterials);
    material->SetName("m7");
    EXPECT_EQ(r.maker.Resolve(material, nullptr).Get(), held[7].Get());
    held[7]->SetString("name", "dropped");
    held[7] = CPtr<CShader>();
    std::string name;
    r.maker.Resolve(material, nullptr)->GetString("name", name);
    EXPECT_NE(name, "dropped");
    factory->DestroyCommonMaterial(material);
}

TEST(ImageImporter, TypesIdsAndCanvasCopies)
{
    std::ifstream in(std::string(QUEN_TEST_DATA_DIR) + "/carton/carton.png", std::ios::binary);
    const std::vector<char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    auto factory = MakeFactory();
    CPtr<ImageImporter> images(new ImageImporter);
    // A failed decode gives no handle and says why; numbers go only to images.
    const struct {
        const char* type;
        const char* failure;
    } cases[] = {
        {"png", nullptr},
        {"PnG", nullptr},
        {"jpg", "it is not a JPEG image that can be decoded: not a JPEG file: starts with 0x89 0x50"},
        {"JPEG", "it is not a JPEG image that can be decoded: not a JPEG file: starts with 0x89 0x50"},
        {"tif", "it is not a JPEG or PNG file"}};
    std::uintptr_t last = 0;
    for (const auto& c : cases) {
        C3DStringBufferSource* source = factory->CreateStringBufferSource(png.data(), png.size());
        const std::uintptr_t id = images->DecodeImage(source, c.type);
        factory->DestroyStringBufferSource(source);
        EXPECT_STREQ(images->DecodeFailure(), c.failure) << c.type;
        if (c.failure) {
            EXPECT_EQ(id, 0u) << c.type;
            continue;
        }
        EXPECT_EQ(id, last + 1) << c.type;
        last = id;
        EXPECT_TRUE(images->Get(id)) << c.type;
    }
    images->Clear();
    C3DStringBufferSource* source = factory->CreateStringBufferSource(png.data(), png.size());
    const std::uintptr_t id = images->DecodeImage(source, "png");
    factory->DestroyStringBufferSource(source);
    EXPECT_EQ(id, last + 1);

    C3DImagePool* pool = factory->CreateImagePool(images.Get());
    const int entry = pool->AddImage(id, "carton.png");
    VEImagePoolCanvas poolCanvas(images);
    CPtr<CCanvas> one = poolCanvas.Canvas(pool, entry), two = poolCanvas.Canvas(pool, entry);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one.Get(), two.Get());
    EXPECT_EQ(*one->PixelU8(30, 30, 0), *two->PixelU8(30, 30, 0));
    EXPECT_FALSE(poolCanvas.Canvas(pool, entry + 5));
    // For reading, every entry of one image shares one canvas: a tagged image as it is, an
    // untagged one as one copy tagged with the profile asked for (the image keeps none).
    EXPECT_NE(0, images->Get(id)->ColourProfile());
    EXPECT_EQ(images->Get(id).Get(), poolCanvas.SharedCanvas(pool, entry, 1).Get());
    const CPtr<CCanvas> untagged(new CCanvasU8(4, 4, 3, 0));
    const std::uintptr_t plain = images->Adopt(untagged);
    const int first = pool->AddImage(plain, "plain.png"), second = pool->AddImage(plain, "plain.png");
    const CPtr<CCanvas> shared = poolCanvas.SharedCanvas(pool, first, 1);
    ASSERT_TRUE(shared);
    EXPECT_NE(untagged.Get(), shared.Get());
    EXPECT_EQ(shared.Get(), poolCanvas.SharedCanvas(pool, second, 1).Get());
    EXPECT_EQ(1, shared->ColourProfile());
    EXPECT_EQ(0, untagged->ColourProfile());
    EXPECT_FALSE(poolCanvas.SharedCanvas(pool, entry + 5, 1));
    pool->RemoveImage(second);
    factory->DestroyImagePool(pool);
}

TEST(ImageImporter, OneFileNamedTwiceIsDecodedOnceWhileItsHandlesLive)
{
    const std::string path = std::string(QUEN_TEST_DATA_DIR) + "/carton/carton.png";
    auto factory = MakeFactory();
    CPtr<ImageImporter> images(new ImageImporter);
    auto decode = [&] {
        C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
        const std::uintptr_t id = images->DecodeImage(source, "png");
        factory->DestroyFileDataSource(source);
        return id;
    };
    const std::uintptr_t first = decode(), second = decode();
    EXPECT_NE(first, second);
    ASSERT_TRUE(images->Get(first));
    EXPECT_EQ(images->Get(first).Get(), images->Get(second).Get());
    images->ReleaseImage(first);
    EXPECT_FALSE(images->Get(first));
    EXPECT_TRUE(images->Get(second));
    const std::uintptr_t third = decode();
    EXPECT_EQ(images->Get(third).Get(), images->Get(second).Get());
    const CPtr<CCanvasU8> kept = images->Get(second);
    images->ReleaseImage(second);
    images->ReleaseImage(third);
    // With every handle gone the file is read afresh.
    const std::uintptr_t fourth = decode();
    ASSERT_TRUE(images->Get(fourth));
    EXPECT_NE(images->Get(fourth).Get(), kept.Get());
    images->ReleaseImage(fourth);
}

}  // namespace

// The textures of one load decode within the texture side and the load's bytes, a file served
// twice counting once: a JPEG past them is decoded smaller, a PNG refused with a reason that
// names the limit; a new load (Clear) starts from nothing.
TEST(ImageImporter, TexturesOfOneLoadStayWithinTheImageLimits)
{
    const CImageLimits saved = CImageLimits::Current();
    CImageLimits limits;
    limits.textureSide = 48;
    limits.loadBytes = 3 * 32 * 32 * 3;  // three 32-pixel PNGs
    CImageLimits::Set(limits);

    CodecTest::PngFixture small;
    small.width = small.height = 32;
    small.rows = CodecTest::Gradient(32, 32, 3);
    CodecTest::PngFixture wide = small;
    wide.width = 64;
    wide.rows = CodecTest::Gradient(64, 32, 3);
    CodecTest::JpegFixture photo;
    photo.width = photo.height = 64;
    photo.pixels = CodecTest::Gradient(64, 64, 3);
    const CodecTest::Bytes png = CodecTest::EncodePng(small);
    const CodecTest::Bytes widePng = CodecTest::EncodePng(wide);
    const CodecTest::Bytes jpeg = CodecTest::EncodeJpeg(photo);

    auto factory = MakeFactory();
    CPtr<ImageImporter> images(new ImageImporter);
    const auto decode = [&](const CodecTest::Bytes& bytes, const char* type) {
        C3DStringBufferSource* source = factory->CreateStringBufferSource(bytes.data(), bytes.size());
        const std::uintptr_t id = images->DecodeImage(source, type);
        factory->DestroyStringBufferSource(source);
        return images->Get(id);
    };
    EXPECT_FALSE(decode(widePng, "png"));
    EXPECT_STREQ("it is larger than the 48 pixels a side the graphics take", images->DecodeFailure());
    const CPtr<CCanvasU8> reduced = decode(jpeg, "jpg");  // 64 pixels: decoded at 32
    ASSERT_TRUE(reduced);
    EXPECT_EQ(32u, reduced->Width());
    EXPECT_TRUE(decode(png, "png"));
    EXPECT_TRUE(decode(png, "png"));
    EXPECT_FALSE(decode(png, "png"));
    EXPECT_STREQ("decoding it would pass the 9216 bytes safety limit on the images of one load; raise it "
                 "with the render tool's --image-limits load=MB or the viewer's "
                 "QUENBRIDGE_IMAGE_LIMITS=load=MB (none lifts it)",
                 images->DecodeFailure());
    images->Clear();
    EXPECT_TRUE(decode(png, "png"));
    CImageLimits::Set(saved);
}

// The byte limits read as the instance limits do, in megabytes; the sides are not a setting.
TEST(ImageImporter, TheImageLimitsSettingIsReadStrictly)
{
    const std::uint64_t none = ~std::uint64_t(0), mb = std::uint64_t(1) << 20;
    const char kForm[] = "the limits are written load=MB,package=MB (each optional, MB a number of megabytes "
                         "or none) or none";
    struct Case {
        const char* text;
        std::string error;  // empty: read
        std::uint64_t load, package;
    } cases[] = {
        {"load=1000,package=2000", "", 1000 * mb, 2000 * mb},
        {"package=0", "", 7, 0},
        {"load=none", "", none, 9},
        {"none", "", none, none},
        {"load=99999999999999", "", none, 9},  // more megabytes than bytes can count: no limit
        {"", "'' is not a limit: " + std::string(kForm), 7, 9},
        {"side=4096", "'side=4096' is not a limit: " + std::string(kForm), 7, 9},
        {"load=1,", "'' is not a limit: " + std::string(kForm), 7, 9},
        {"load=384MB", "'load=384MB' is not a limit: load wants a number of megabytes or none", 7, 9},
        {"load=-1", "'load=-1' is not a limit: load wants a number of megabytes or none", 7, 9},
        {"load=1,load=2", "'load=2' is not a limit: load is given twice", 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CImageLimits limits;
        limits.textureSide = 5;
        limits.loadBytes = 7;
        limits.packageBytes = 9;
        std::string error;
        EXPECT_EQ(CImageLimits::Parse(c.text, limits, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(limits.loadBytes, c.load);
        EXPECT_EQ(limits.packageBytes, c.package);
        EXPECT_EQ(limits.textureSide, 5u);
    }

    // The variable is read the same way; a bad value leaves the limits in force and says why.
    const CImageLimits saved = CImageLimits::Current();
    std::string error;
    setenv(CImageLimits::VariableName(), "package=600", 1);
    EXPECT_TRUE(CImageLimits::ApplyVariable(error));
    EXPECT_EQ(CImageLimits::Current().packageBytes, 600 * mb);
    setenv(CImageLimits::VariableName(), "load=lots", 1);
    EXPECT_FALSE(CImageLimits::ApplyVariable(error));
    EXPECT_EQ(error,
              "QUENBRIDGE_IMAGE_LIMITS: 'load=lots' is not a limit: load wants a number of megabytes or "
              "none; the built-in limits are used");
    EXPECT_EQ(CImageLimits::Current().loadBytes, saved.loadBytes);
    unsetenv(CImageLimits::VariableName());
    CImageLimits::Set(saved);
}
