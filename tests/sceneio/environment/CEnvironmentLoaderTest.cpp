#include "sceneio/environment/CEnvironmentLoader.h"

#include "core/ArchiveTestSupport.h"
#include "core/FailingAllocation.h"
#include "core/archive/CFileCollection.h"
#include "core/memory/CLoadAllowance.h"
#include "core/reporting/CProgressReporter.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "render/frame/CLightingEnv.h"
#include "render/frame/CRenderEngine.h"
#include "render/targets/CRenderOffscreen.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "sceneio/materials/CImageLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace OrvalisSDK;
using namespace OrvalisSDK::EnvironmentPackageTest;

namespace {

// Records every report it receives (no throttle) and how the load ended.
struct RecordingReporter : CProgressReporter {
    RecordingReporter() : CProgressReporter(0) {}
    bool ShouldContinue() override { return true; }
    void OnReport(double done, double total) override { fractions.push_back(done / total); }
    void OnAbort() override { ++aborts; }
    void OnFinish() override { ++finishes; }
    void OnReset() override {}
    // Ready for another load.
    void Clear()
    {
        Reset();
        fractions.clear();
        aborts = finishes = 0;
    }

    std::vector<double> fractions;
    int aborts = 0;
    int finishes = 0;
};

CEnvironmentLoader NewLoader()
{
    return CEnvironmentLoader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
}

// The colour at the centre of a canvas, in 0..255.
std::vector<int> CentreColour(const CCanvasU8& canvas)
{
    const CCanvasColour c = canvas.GetPixel(canvas.Width() / 2, canvas.Height() / 2);
    return {int(std::lround(c.m_red * 255)), int(std::lround(c.m_green * 255)),
            int(std::lround(c.m_blue * 255))};
}

void ExpectFaceSet(const CPtr<CCanvasU8> faces[6], int set, std::uint32_t side)
{
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(::testing::Message() << "set " << set << " face " << face);
        ASSERT_TRUE(faces[face]);
        EXPECT_EQ(faces[face]->Width(), side);
        EXPECT_EQ(faces[face]->Height(), side);
        EXPECT_EQ(faces[face]->ColourProfile(), 1);
        std::uint8_t rgb[3];
        FaceColour(set, face, rgb);
        const std::vector<int> centre = CentreColour(*faces[face]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(centre[std::size_t(c)], rgb[c], 6);
    }
}

// An engine over a small offscreen target whose lighting environment shows what the
// loader posted.
class EnvironmentLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_target = std::make_unique<CRenderOffscreen>(1, 8, 8, false);
        ASSERT_TRUE(m_target->IsValid());
        m_engine = std::make_unique<CRenderEngine>();
        ASSERT_EQ(0, m_engine->Init(m_target.get(), CRenderInitOptions(), CGfxOverrides()));
    }
    void TearDown() override
    {
        m_engine.reset();  // the target outlives the engine
        m_target.reset();
    }

    const CLightingEnv& Lighting() const { return *m_engine->Renderer()->LightingEnv(); }
    bool LevelPosted(int level) const { return bool(Lighting().ReflectionImage(level, 0)); }
    std::set<int> LevelsPosted() const
    {
        std::set<int> levels;
        for (int level = 0; level < 5; ++level)
            if (LevelPosted(level))
                levels.insert(level);
        return levels;
    }

    bool Load(const EnvironmentPackage& package)
    {
        m_bytes = package.Write();
        return m_loader.LoadFromMemory(&m_bytes, m_faces, &m_boxSize, m_engine.get(), &m_reporter);
    }

    std::unique_ptr<CRenderOffscreen> m_target;
    std::unique_ptr<CRenderEngine> m_engine;
    CEnvironmentLoader m_loader = NewLoader();
    Bytes m_bytes;
    CPtr<CCanvasU8> m_faces[6];
    float m_boxSize = -1.0f;
    RecordingReporter m_reporter;
};

}  // namespace

TEST_F(EnvironmentLoaderTest, FullPackageReachesTheCallerAndTheRenderer)
{
    ASSERT_TRUE(Load(FullEnvironment()));
    ExpectFaceSet(m_faces, 0, 16);
    EXPECT_EQ(m_boxSize, 35000.0f);

    CPtr<CCanvasU8> irradiance[6];
    for (int face = 0; face < 6; ++face)
        irradiance[face] = Lighting().IrradianceImage(face);
    ExpectFaceSet(irradiance, 1, 8);
    for (int level = 0; level < 5; ++level) {
        CPtr<CCanvasU8> blurred[6];
        for (int face = 0; face < 6; ++face)
            blurred[face] = Lighting().ReflectionImage(level, face);
        ExpectFaceSet(blurred, 2 + level, 8);
    }
    const CPtr<CCanvasU8> spectrum = Lighting().SpectrumImage(0);
    ASSERT_TRUE(spectrum);
    EXPECT_EQ(spectrum->Width(), 16u);
    EXPECT_EQ(CentreColour(*spectrum), (std::vector<int>{200, 100, 50}));

    ASSERT_EQ(Lighting().PointLights().size(), 1u);
    const CSphericalLightSource& light = Lighting().PointLights()[0];
    EXPECT_EQ(light.m_position, CVector3(1.5f, 2.0f, 3.0f));
    EXPECT_EQ(light.m_direction, CVector3(0, 0, 0));
    EXPECT_EQ(light.m_param0, 0.0f);
    EXPECT_FLOAT_EQ(light.m_param1, 0.1f);
    EXPECT_FLOAT_EQ(light.m_param2, 0.2f);
    EXPECT_FLOAT_EQ(light.m_param3, 0.3f);
    EXPECT_EQ(light.m_paramIndex, 7u);

    const CPtr<CCanvasU8>& thumbnail = m_loader.Thumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Width(), 24u);
    EXPECT_EQ(thumbnail->Height(), 12u);
    EXPECT_EQ(thumbnail->ColourProfile(), 1);
    EXPECT_EQ(m_reporter.finishes, 1);
    EXPECT_EQ(m_reporter.aborts, 0);
}

// Each row removes or replaces one member; what loads before the failure stays posted.
TEST_F(EnvironmentLoaderTest, MissingOrBadMembersFailTheirStepOnly)
{
    struct Case {
        const char* member;
        std::optional<std::string> replacement;  // none: the member is removed
        bool result;
        std::set<int> levels;
        bool irradiance, spectrum, lights;
    };
    const std::set<int> all = {0, 1, 2, 3, 4};
    const Case cases[] = {
        {"cubic_blur_04_ypos.jpg", std::nullopt, true, {0, 1, 3, 4}, true, true, true},
        {"cubic_blur_04_ypos.jpg", "not a jpeg", true, {0, 1, 3, 4}, true, true, true},
        {"cubic_blur_00_xpos.jpg", std::nullopt, true, {1, 2, 3, 4}, true, true, true},
        {"cubic_blur_08_zneg.jpg", std::nullopt, false, {0, 1, 2, 3}, true, false, false},
        {"cubic_blur_08_xpos.jpg", "", false, {0, 1, 2, 3}, true, false, false},
        {"cubic_irradiance_yneg.jpg", std::nullopt, false, {}, false, false, false},
        {"zpos.jpg", std::nullopt, false, {}, false, false, false},
        {"spectrum_00.png", std::nullopt, false, all, true, false, false},
        {"spectrum_00.png", "\x89PNG", false, all, true, false, false},
        {"PointLightSources.txt", std::nullopt, false, all, true, true, false},
        {"PointLightSources.txt", "2\n1\n1.5, 2, 3 0.1 0.2 0.3\n", false, all, true, true, false},
        {"PointLightSources.txt", "2\n2\n1.5, 2, 3 0.1 0.2 0.3 7\n", false, all, true, true, false},
        {"boxSizeMM.txt", std::nullopt, true, all, true, true, true},
        {"thumbnail.png", std::nullopt, true, all, true, true, true},
        {"thumbnail.png", "damaged", true, all, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.member << (c.replacement ? " replaced" : " removed"));
        TearDown();
        SetUp();
        m_reporter.Clear();
        EnvironmentPackage package = FullEnvironment();
        if (c.replacement)
            package.Set(c.member, TextBytes(*c.replacement));
        else
            package.Remove(c.member);
        EXPECT_EQ(Load(package), c.result);
        EXPECT_EQ(LevelsPosted(), c.levels);
        EXPECT_EQ(bool(Lighting().IrradianceImage(0)), c.irradiance);
        EXPECT_EQ(bool(Lighting().SpectrumImage(0)), c.spectrum);
        EXPECT_EQ(Lighting().PointLights().size(), c.lights ? 1u : 0u);
        // The reporter is finished whatever the result: only a throw aborts it.
        EXPECT_EQ(m_reporter.finishes, 1);
        EXPECT_EQ(m_reporter.aborts, 0);
    }
}

TEST_F(EnvironmentLoaderTest, SkyBoxFacesStopAtTheFirstMissingOne)
{
    EnvironmentPackage package = FullEnvironment();
    package.Remove("ypos.jpg");
    EXPECT_FALSE(Load(package));
    EXPECT_TRUE(m_faces[0] && m_faces[1]);
    for (int face = 2; face < 6; ++face)
        EXPECT_FALSE(m_faces[face]) << face;
    EXPECT_FALSE(m_loader.Thumbnail());
    // The size is read whatever else failed.
    EXPECT_EQ(m_boxSize, 35000.0f);
}

// Only a size that is finite and positive is taken; anything else gives 20000.
TEST_F(EnvironmentLoaderTest, BoxSizes)
{
    struct Case {
        const char* text;
        float size;
    };
    const Case cases[] = {
        {"35000", 35000.0f}, {" 1234.5 mm", 1234.5f}, {"2e4\n", 20000.0f}, {"text", 20000.0f},
        {"inf", 20000.0f},   {"1e39", 20000.0f},      {"nan", 20000.0f},   {"-1", 20000.0f},
        {"0", 20000.0f},     {"", 20000.0f},          {"1e-30", 1e-30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EnvironmentPackage package = FullEnvironment();
        package.Set("boxSizeMM.txt", TextBytes(c.text));
        m_boxSize = -1.0f;
        EXPECT_TRUE(Load(package));
        EXPECT_EQ(m_boxSize, c.size);
    }
    // Without a place to put it the size is simply not given.
    Bytes bytes = FullEnvironment().Write();
    EXPECT_TRUE(m_loader.LoadFromMemory(&bytes, m_faces, nullptr, m_engine.get(), nullptr));
}

TEST_F(EnvironmentLoaderTest, WithoutThumbnailTheXnegFaceIsReducedToFit)
{
    struct Case {
        std::uint32_t width, height, thumbWidth, thumbHeight;
    };
    const Case cases[] = {{16, 16, 100, 100}, {200, 120, 100, 60}, {40, 80, 50, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EnvironmentPackage package = FullEnvironment();
        package.Remove("thumbnail.png");
        package.Set("xneg.jpg", SolidJpeg(c.width, c.height, 90, 160, 220));
        ASSERT_TRUE(Load(package));
        const CPtr<CCanvasU8>& thumbnail = m_loader.Thumbnail();
        ASSERT_TRUE(thumbnail);
        EXPECT_NE(thumbnail.Get(), m_faces[1].Get());
        EXPECT_EQ(thumbnail->Width(), c.thumbWidth);
        EXPECT_EQ(thumbnail->Height(), c.thumbHeight);
        const std::vector<int> centre = CentreColour(*thumbnail);
        EXPECT_NEAR(centre[0], 90, 6);
        EXPECT_NEAR(centre[1], 160, 6);
        EXPECT_NEAR(centre[2], 220, 6);
        // The face itself keeps its size.
        EXPECT_EQ(m_faces[1]->Width(), c.width);
    }
}

// Step i of nine reports its faces as i/9 + (face/6)/9; the spectrum gives 8/9, the light
// file 9/9.
TEST_F(EnvironmentLoaderTest, ProgressStepsThroughNinths)
{
    auto facesOfStep = [](int step, std::vector<double>& out) {
        for (int face = 0; face < 6; ++face)
            out.push_back((step + face / 6.0) / 9.0);
    };
    std::vector<double> full = {0.0};
    for (int step = 0; step < 7; ++step)
        facesOfStep(step, full);
    full.push_back(8.0 / 9.0);
    full.push_back(1.0);

    struct Case {
        const char* missing;
        std::vector<double> fractions;
    };
    std::vector<double> noSpectrum(full.begin(), full.end() - 1);
    std::vector<double> noLastLevel(full.begin(), full.end() - 2);
    std::vector<double> noSkyFace = {0.0};
    facesOfStep(0, noSkyFace);
    const Case cases[] = {
        {nullptr, full},
        {"spectrum_00.png", noSpectrum},
        {"cubic_blur_08_xpos.jpg", noLastLevel},
        {"xpos.jpg", noSkyFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "full");
        EnvironmentPackage package = FullEnvironment();
        if (c.missing)
            package.Remove(c.missing);
        m_reporter.Clear();
        Load(package);
        ASSERT_EQ(m_reporter.fractions.size(), c.fractions.size());
        for (std::size_t i = 0; i < c.fractions.size(); ++i)
            EXPECT_NEAR(m_reporter.fractions[i], c.fractions[i], 1e-12) << "report " << i;
        EXPECT_EQ(m_reporter.finishes, 1);
    }
    // After the six sky-box faces the reporter stands at 5/6 of its first ninth.
    EXPECT_NEAR(full[6], 5.0 / 54.0, 1e-12);
}

// A member that cannot be extracted throws inside the load: the reporter is aborted, not
// finished, and what was posted before stays.
TEST_F(EnvironmentLoaderTest, ThrowingMemberAbortsTheReporter)
{
    EnvironmentPackage package = FullEnvironment();
    for (PackageMember& member : package.members)
        if (member.name == "cubic_blur_04_xpos.jpg")
            member.damaged = true;
    EXPECT_FALSE(Load(package));
    EXPECT_EQ(m_reporter.aborts, 1);
    EXPECT_EQ(m_reporter.finishes, 0);
    EXPECT_TRUE(m_reporter.Aborted());
    EXPECT_EQ(LevelsPosted(), (std::set<int>{0, 1}));
    EXPECT_FALSE(Lighting().SpectrumImage(0));
}

// Memory that runs out somewhere in a load is named as such, never as a damaged package.
TEST_F(EnvironmentLoaderTest, RunningOutOfMemorySaysSo)
{
    m_bytes = FullEnvironment().Write();
    int outOfMemory = 0;
    for (int skip : {0, 3, 30, 300}) {
        SCOPED_TRACE(skip);
        FailAllocationAfter(skip);
        const bool loaded =
            m_loader.LoadFromMemory(&m_bytes, m_faces, &m_boxSize, m_engine.get(), &m_reporter);
        FailAllocationAfter(-1);
        if (loaded)
            continue;
        const std::string reason = m_loader.FailureReason();
        EXPECT_EQ(reason.find("damaged"), std::string::npos) << reason;
        outOfMemory += reason.rfind("the environment load ran out of memory after ", 0) == 0;
    }
    EXPECT_GT(outOfMemory, 0);
}

TEST_F(EnvironmentLoaderTest, FilesAndBytesThatAreNoPackageFailWithoutReporting)
{
    ArchiveTest::TempFile file("quen-environment");
    ASSERT_TRUE(file.Made());
    ASSERT_TRUE(FullEnvironment().WriteFile(file.path));
    EXPECT_TRUE(m_loader.LoadFromFile(file.Wide(), m_faces, &m_boxSize, m_engine.get(), &m_reporter));
    EXPECT_EQ(m_boxSize, 35000.0f);
    ExpectFaceSet(m_faces, 0, 16);

    RecordingReporter untouched;
    float size = -1.0f;
    EXPECT_FALSE(
        m_loader.LoadFromFile(L"/nonexistent/folder/sky.env", m_faces, &size, m_engine.get(), &untouched));
    EXPECT_EQ(m_loader.FailureReason(), "") << "a file that does not open is the caller's to describe";
    Bytes garbage = TextBytes("this is not an environment package at all");
    EXPECT_FALSE(m_loader.LoadFromMemory(&garbage, m_faces, &size, m_engine.get(), &untouched));
    EXPECT_EQ(m_loader.FailureReason(),
              "the file is not an environment package enciphered with the engine's archive key");
    Bytes empty;
    EXPECT_FALSE(m_loader.LoadFromMemory(&empty, m_faces, &size, m_engine.get(), &untouched));
    EXPECT_FALSE(m_loader.LoadFromMemory(nullptr, m_faces, &size, m_engine.get(), &untouched));
    EXPECT_TRUE(untouched.fractions.empty());
    EXPECT_EQ(untouched.finishes + untouched.aborts, 0);
    EXPECT_EQ(size, -1.0f);
}

// The light file grammar, straight from text.
TEST(EnvironmentLightFile, Grammar)
{
    struct Case {
        const char* text;
        bool ok;
        std::size_t lights;
    };
    const Case cases[] = {
        {"2\n1\n1.5, 2, 3 0.1 0.2 0.3 7", true, 1},
        {"2\n0\n", true, 0},
        {"# header first\n\n   \n2\n# between\n1\n\n1.5,2,3,0.1,0.2,0.3,7\n# last", true, 1},
        {"2\r\n2\r\n1\t2\t3\t4\t5\t6\t7\r\n  8 9 10 11 12 13 14  \r\n", true, 2},
        {"2\n1\n1 2 3 4 5 6 7,\n", true, 1},              // a separator at the end adds no field
        {"2\n1\n1 2 3 4 5 6 7\nnot a light\n", true, 1},  // lines past the count are not read
        {"2\n1\n1.5, 2, 3 0.1 0.2 0.3\n", false, 0},      // six fields
        {"2\n1\n1 2 3 4 5 6 7 8\n", false, 0},
        {"2\n1\n,1 2 3 4 5 6 7\n", false, 0},  // an empty first field
        {"2\n1\n1 2 x 4 5 6 7\n", false, 0},
        {"2\n1\n1 2 3 4 5 6 -\n", false, 0},
        {"2\n3\n1 2 3 4 5 6 7\n2 3 4 5 6 7 8\n", false, 0},  // the count runs past the lines
        {"2\n4294967295\n1 2 3 4 5 6 7\n", false, 0},
        {"2\n99999999999\n", false, 0},
        {"x\n1\n1 2 3 4 5 6 7\n", false, 0},
        {"2\n", false, 0},
        {"# only a comment\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSphericalLightSourceList lights;
        EXPECT_EQ(CEnvironmentLoader::ParsePointLights(c.text, &lights), c.ok);
        EXPECT_EQ(lights.size(), c.lights);
    }
    CSphericalLightSourceList two;
    ASSERT_TRUE(CEnvironmentLoader::ParsePointLights(cases[3].text, &two));
    EXPECT_EQ(two[1].m_position, CVector3(8, 9, 10));
    EXPECT_EQ(two[1].m_paramIndex, 14u);
    EXPECT_FALSE(CEnvironmentLoader::ParsePointLights("2\n0\n", nullptr));
}

TEST(EnvironmentLightFile, MemberNames)
{
    EXPECT_EQ(CEnvironmentLoader::FaceMemberName(0, L"", L"jpg"), L"xpos.jpg");
    EXPECT_EQ(CEnvironmentLoader::FaceMemberName(5, L"cubic_irradiance", L"jpg"),
              L"cubic_irradiance_zneg.jpg");
    EXPECT_EQ(CEnvironmentLoader::FaceMemberName(2, CEnvironmentLoader::BlurPrefix(4), L"jpg"),
              L"cubic_blur_08_ypos.jpg");
    EXPECT_EQ(CEnvironmentLoader::BlurPrefix(0), L"cubic_blur_00");
}

// Packages are read with the key in force: the build's, or QUENBRIDGE_ARCHIVE_KEY's.
TEST_F(EnvironmentLoaderTest, PackagesOpenOnlyWithTheKeyInForce)
{
    const char* previous = std::getenv("QUENBRIDGE_ARCHIVE_KEY");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ASSERT_EQ(0, setenv("QUENBRIDGE_ARCHIVE_KEY", "00112233445566778899aabb", 1));
    Bytes otherKey = FullEnvironment().Write();
    EXPECT_TRUE(m_loader.LoadFromMemory(&otherKey, m_faces, &m_boxSize, m_engine.get(), nullptr));
    if (saved)
        setenv("QUENBRIDGE_ARCHIVE_KEY", saved->c_str(), 1);
    else
        unsetenv("QUENBRIDGE_ARCHIVE_KEY");
    EXPECT_FALSE(m_loader.LoadFromMemory(&otherKey, m_faces, &m_boxSize, m_engine.get(), &m_reporter));
    EXPECT_TRUE(m_reporter.fractions.empty());
}

namespace {

// Sets the image limits for one test and puts back the ones in force.
struct ImageLimitsScope {
    explicit ImageLimitsScope(const CImageLimits& limits) { CImageLimits::Set(limits); }
    ~ImageLimitsScope() { CImageLimits::Set(saved); }
    CImageLimits saved = CImageLimits::Current();
};

EnvironmentPackage LargeSkyEnvironment()
{
    EnvironmentPackage package = FullEnvironment();
    package.AddFaces(0, "", 64, 64);  // 12 288 bytes a face
    return package;
}

}  // namespace

// The faces share the package's bytes evenly, so a package of large faces loads with every face
// decoded smaller (its cubes alike) rather than its sky taking everything; past the face side the
// faces are decoded smaller too. When even an eighth does not fit, the load fails and says which
// image and which limit.
TEST_F(EnvironmentLoaderTest, FacesAreBoundedBySideAndPackageBytes)
{
    const struct {
        std::uint32_t side;
        std::uint64_t bytes;
        std::uint32_t skySide;  // 0: the load fails
    } cases[] = {
        {0, 42 * 12288, 64},
        {0, 42 * 6000, 32},
        {16, std::uint64_t(512) << 20, 16},
        {0, 42 * 100, 0},
    };
    for (const auto& c : cases) {
        CImageLimits limits;
        limits.faceSide = c.side;
        limits.packageBytes = c.bytes;
        const ImageLimitsScope scope(limits);
        m_reporter.Clear();
        const bool loaded = Load(LargeSkyEnvironment());
        EXPECT_EQ(c.skySide != 0, loaded) << c.side << " " << c.bytes;
        if (!loaded) {
            EXPECT_NE(std::string::npos, m_loader.FailureReason().find("xpos.jpg"))
                << m_loader.FailureReason();
            EXPECT_NE(std::string::npos, m_loader.FailureReason().find("4200 bytes"))
                << m_loader.FailureReason();
            continue;
        }
        EXPECT_TRUE(m_loader.FailureReason().empty()) << m_loader.FailureReason();
        for (int face = 0; face < 6; ++face) {
            ASSERT_TRUE(m_faces[face]);
            EXPECT_EQ(c.skySide, m_faces[face]->Width());
            EXPECT_EQ(c.skySide, m_faces[face]->Height());
            ASSERT_TRUE(Lighting().ReflectionImage(4, face));
            EXPECT_EQ(8u, Lighting().ReflectionImage(4, face)->Width());
        }
    }
}

namespace {

// Sets the limits of loads for one test and puts back the ones in force.
struct LoadLimitsScope {
    explicit LoadLimitsScope(const CLoadAllowance::Limits& limits) { CLoadAllowance::SetLimits(limits); }
    ~LoadLimitsScope() { CLoadAllowance::SetLimits(saved); }
    CLoadAllowance::Limits saved = CLoadAllowance::CurrentLimits();
};

// A solid face of the sky-box set coded progressive with colour at full resolution: its
// coefficients take twice the bytes of its pixels while it decodes.
Bytes ProgressiveFace(int face, std::uint32_t side)
{
    std::uint8_t rgb[3];
    FaceColour(0, face, rgb);
    CodecTest::JpegFixture fixture;
    fixture.width = fixture.height = side;
    fixture.pixels = SolidRgb(side, side, rgb[0], rgb[1], rgb[2]);
    fixture.progressive = true;
    fixture.fullChroma = true;
    return CodecTest::EncodeJpeg(fixture);
}

// A face of noise: 600 x 600 pixels that code to over a third of a megabyte.
Bytes NoisyFace()
{
    CodecTest::JpegFixture fixture;
    fixture.width = fixture.height = 600;
    for (std::uint32_t i = 0; i < 600 * 600 * 3; ++i)
        fixture.pixels.push_back(std::uint8_t((i * 2654435761u) >> 24));
    return CodecTest::EncodeJpeg(fixture);
}

}  // namespace

// A progressive face, 4:4:4 too, decodes at full size wherever the same pixels coded baseline do:
// its coefficients are bounded by the package's bytes while it decodes, not by the face's share,
// and are given back afterwards.
TEST_F(EnvironmentLoaderTest, ProgressiveFacesDecodeAtFullSizeWithinTheirShare)
{
    CImageLimits limits;
    limits.packageBytes = 42 * 12288;  // a share of 64 x 64 x 3 bytes a face
    const ImageLimitsScope scope(limits);
    EnvironmentPackage package = FullEnvironment();
    for (int face = 0; face < 6; ++face)
        package.Set(FaceMember("", face), ProgressiveFace(face, 64));
    EXPECT_TRUE(Load(package)) << m_loader.FailureReason();
    ExpectFaceSet(m_faces, 0, 64);
    EXPECT_TRUE(m_loader.FailureReason().empty()) << m_loader.FailureReason();
}

// A package carries an allowance of its own, whatever load is around it: the bytes its members
// unpack to and the work its faces take to decode are bounded for the package as a whole, and a
// refusal names the member and the limit. The next package starts afresh.
TEST_F(EnvironmentLoaderTest, PackagesAreBoundedByAnAllowanceOfTheirOwn)
{
    constexpr std::uint64_t kMB = std::uint64_t(1) << 20;
    EnvironmentPackage costlyFaces = FullEnvironment();
    costlyFaces.AddFaces(0, "", 512, 512);  // 6 144 blocks: 0.75 MB of decoding work a face
    EnvironmentPackage noisyFaces = FullEnvironment();
    const Bytes noise = NoisyFace();
    ASSERT_GT(noise.size(), (std::size_t(1) << 20) / 3);  // the third face passes a megabyte
    ASSERT_LT(noise.size(), (std::size_t(1) << 20) / 2);
    for (int face = 0; face < 6; ++face)
        noisyFaces.Set(FaceMember("", face), noise);
    const auto limitsOf = [](std::uint64_t unpack, std::uint64_t decode) {
        CLoadAllowance::Limits limits;
        limits.unpackBytes = unpack;
        limits.decodeBytes = decode;
        return limits;
    };
    const struct {
        const char* what;
        CLoadAllowance::Limits limits;
        const EnvironmentPackage* package;
        std::string reason;
    } cases[] = {
        {"decoding", limitsOf(CLoadAllowance::kNoLimit, kMB), &costlyFaces,
         "the face xneg.jpg cannot be decoded: a safety limit was reached: decoding the images would pass "
         "over more than 1 "
         "MB of coefficients; " +
             CLoadAllowance::RaiseHint(CLoadAllowance::Kind::decode)},
        {"unpacking", limitsOf(kMB, CLoadAllowance::kNoLimit), &noisyFaces,
         "the member ypos.jpg cannot be read: a safety limit was reached: the packages would unpack more "
         "than 1 "
         "MB; " +
             CLoadAllowance::RaiseHint(CLoadAllowance::Kind::unpack)},
    };
    CLoadAllowance outer(limitsOf(CLoadAllowance::kNoLimit, CLoadAllowance::kNoLimit));
    const CLoadAllowance::Scope outerScope(&outer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadLimitsScope scope(c.limits);
        EXPECT_FALSE(Load(*c.package));
        EXPECT_EQ(m_loader.FailureReason(), c.reason);
        EXPECT_TRUE(Load(FullEnvironment())) << m_loader.FailureReason();
        EXPECT_TRUE(m_loader.FailureReason().empty());
    }
    EXPECT_EQ(0u, outer.Used(CLoadAllowance::Kind::unpack));
    EXPECT_EQ(0u, outer.Used(CLoadAllowance::Kind::decode));
}

// Text members are read up to 1 MB, far past a real package's few lines; a longer one fails the
// load in one line naming it, before it is inflated.
TEST_F(EnvironmentLoaderTest, TextMembersAreHeldToOneMegabyte)
{
    constexpr std::size_t kMB = std::size_t(1) << 20;
    std::string lights = std::string("# ") + kOneLight;
    lights.insert(lights.begin() + 1, kMB - lights.size(), '#');
    ASSERT_EQ(kMB, lights.size());
    const struct {
        const char* member;
        std::string text;
        bool loads;
    } cases[] = {
        {"PointLightSources.txt", lights, true},
        {"PointLightSources.txt", lights + "\n", false},
        {"boxSizeMM.txt", "35000" + std::string(kMB - 5, ' '), true},
        {"boxSizeMM.txt", "35000" + std::string(kMB - 4, ' '), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.member << " of " << c.text.size() << " bytes");
        m_reporter.Clear();
        EnvironmentPackage package = FullEnvironment();
        package.Set(c.member, TextBytes(c.text), true);
        m_boxSize = -1.0f;
        EXPECT_EQ(c.loads, Load(package));
        if (c.loads) {
            EXPECT_EQ(35000.0f, m_boxSize);
            EXPECT_EQ(1u, Lighting().PointLights().size());
            continue;
        }
        EXPECT_EQ(m_loader.FailureReason(), std::string("the member ") + c.member + " is larger than 1 MB");
        EXPECT_EQ(1, m_reporter.aborts);
    }
}
