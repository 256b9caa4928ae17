/*
 * Checks how a lighting environment turns posted images into GL textures: one irradiance cube,
 * five reflection cubes of rising blur level and a spectrum. Images are posted first, which marks
 * the environment dirty and raises its change count; Update then builds the textures and gives the
 * images up. The fixture supplies a GL context and a resource manager whose texture count shows
 * what is alive. Colours coded by level and face are read back from GL to prove that each image
 * reached its place, also when parts are missing, posted again or uploaded anew.
 */
#include "render/frame/CLightingEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "render/gl/CDummyGLContext.h"
#include "render/gl/CRenderSupport.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {
namespace {

using RenderTest::LogRecorder;

TEST(LightingEnv, BlurToLevel)
{
    struct Case {
        float blur;
        int level;
        float fraction;
    };
    // The blur is multiplied by 4, and the level is the whole part held within 0 to 4. The
    // fraction is what remains and is not clamped: 0.3 gives 1.2, so level 1 and 0.2, while 1.5
    // gives 6, so level 4 and 2.0, and -0.1 gives level 0 and -0.4.
    const Case
        cases
            [] =
                {
                    {0.0f, 0, 0.0f},     {0.3f, 1, 0.2f},   {0.99f, 3, 0.96f},
                    {1.0f, 4, 0.0f},     {1.5f, 4, 2.0f},   {-0.1f, 0, -0.4f},
                    {-0.5f, 0, -2.0f},   {1e30f, 4, 4e30f},  // far out of range: no float-to-int overflow
                    {-1e30f, 0, -4e30f},
                };
    for (const Case& c : cases) {
        // A value no case expects, so an output that is never written shows up as a failure.
        int level = -7;
        float fraction = -7.0f;
        CLightingEnv::BlurToLevel(c.blur, level, fraction);
        EXPECT_EQ(c.level, level) << c.blur;
        // The tolerance grows with the expected value, since a float near 4e30 cannot be matched
        // to an absolute 1e-5; the constant part serves the zeros.
        EXPECT_NEAR(c.fraction, fraction, std::abs(c.fraction) * 1e-5f + 1e-5f) << c.blur;
    }
    int level = -7;
    float fraction = 0.0f;
    // NaN fails every ordered comparison, so a clamp built on them may let it through. The level
    // must still come out as a usable index; the fraction is left unchecked.
    CLightingEnv::BlurToLevel(std::numeric_limits<float>::quiet_NaN(), level, fraction);
    EXPECT_EQ(0, level);
}

// A face whose every pixel carries (tag, face, 200): levels and faces can be
// told apart after the round trip through GL.
CPtr<CCanvasU8> Face(int tag, int face, uint32_t size = 4, uint32_t channels = 3)
{
    CPtr<CCanvasU8> canvas(new CCanvasU8(size, size, channels, 0));
    // Green is the face times 40, at most 200 for face 5, so it fits a byte and neighbouring faces
    // are far enough apart for the tolerance of ExpectFace.
    canvas->SetWholeColour(CCanvasColour::FromBytes(uint8_t(tag), uint8_t(face * 40), 200, 255));
    canvas->SetColourProfile(1);
    return canvas;
}

void FillFaces(CLightingEnv::Faces& faces, int tag)
{
    for (int f = 0; f < CLightingEnv::kFaces; ++f)
        faces[f] = Face(tag, f);
}

constexpr int kIrradianceTag = 10;
int LevelTag(int level)
{
    // Gives 50, 80, 110, 140 and 170, well apart from each other and from the irradiance tag.
    return 50 + 30 * level;
}

class LightingEnvLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_context.IsValid());
        // Rows of three-byte pixels are then packed without padding, so a buffer of side x side x
        // 3 bytes is exactly what CubeTexel needs, whatever the side.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_support.reset(new CRenderSupport(CRenderInitOptions(), CGfxOverrides(), CRenderTestResults()));
        // The manager gets a plain pointer to the support object, which therefore has to stay
        // alive longer than the manager.
        m_resources = CPtr<CGLResourceManager>(new CGLResourceManager(m_support.get()));
    }

    void TearDown() override
    {
        // Textures are released while the context and the manager still exist, then the
        // environment goes, and only then is the manager asked whether anything is still filed
        // with it. A test may have dropped the environment already, hence the check.
        if (m_env)
            m_env->ReleaseTextures();
        m_env.reset();
        EXPECT_EQ(0u, m_resources->NakedTextureCount());
        m_resources = CPtr<CGLResourceManager>();
    }

    CLightingEnv& Env()
    {
        // Created on first use, so a test that needs a fresh environment can simply replace m_env.
        if (!m_env)
            m_env.reset(new CLightingEnv);
        return *m_env;
    }

    // Irradiance, every level but the skipped ones, a spectrum and a light.
    void PostEnvironment(std::vector<int> skippedLevels = {})
    {
        CLightingEnv::Faces faces;
        FillFaces(faces, kIrradianceTag);
        Env().SetIrradianceImages(faces);
        // With nothing skipped this makes seven posts in all: irradiance, five levels and the
        // spectrum. The tests count on that number for the change count and for the textures.
        for (int level = 0; level < CLightingEnv::kLevels; ++level) {
            bool skip = false;
            for (int s : skippedLevels)
                skip = skip || s == level;
            if (skip)
                continue;
            FillFaces(faces, LevelTag(level));
            Env().SetReflectionImages(level, faces);
        }
        CPtr<CCanvasU8> spectrum(new CCanvasU8(8, 2, 3, 0));
        spectrum->SetWholeColour(CCanvasColour::FromBytes(7, 8, 9, 255));
        Env().SetSpectrumImage(0, spectrum);
    }

    // The red and green bytes of the centre texel of a cube face, read back
    // from GL (binding uploads the texture when needed).
    static RenderTest::Rgb CubeTexel(CCubeTexture* texture, int face)
    {
        texture->Bind();
        const unsigned side = texture->Width();
        std::vector<uint8_t> pixels(size_t(side) * side * 3);
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        // Three bytes a pixel, row by row: for a side of 4 the centre is row 2, column 2, which
        // starts at byte (2 x 4 + 2) x 3 = 30.
        const size_t at = (size_t(side / 2) * side + side / 2) * 3;
        return RenderTest::Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    static void ExpectFace(CCubeTexture* texture, int tag, int face)
    {
        // A null texture ends this helper, not the test that called it, so the remaining faces and
        // levels are still checked.
        ASSERT_NE(nullptr, texture);
        const RenderTest::Rgb texel = CubeTexel(texture, face);
        // The images pass through the monitor profile (sRGB here): near, not equal.
        EXPECT_NEAR(tag, texel.r, 2) << "face " << face;
        EXPECT_NEAR(face * 40, texel.g, 2) << "face " << face;
        EXPECT_NEAR(200, texel.b, 2) << "face " << face;
    }

    // Declared first and so destroyed last: the members below may still need the context while
    // they are torn down.
    CDummyGLContext m_context;
    std::unique_ptr<CRenderSupport> m_support;
    CPtr<CGLResourceManager> m_resources;
    std::unique_ptr<CLightingEnv> m_env;
};

TEST_F(LightingEnvLive, UpdateTurnsThePostedImagesIntoTextures)
{
    CLightingEnv& env = Env();
    EXPECT_TRUE(env.IsDirty());
    EXPECT_EQ(0u, env.ChangeCount().m_stamp);
    EXPECT_EQ(nullptr, env.IrradianceTexture());

    PostEnvironment();
    CSphericalLightSourceList lights(2);
    lights[1].m_position = CVector3(1.5f, 2.0f, 3.0f);
    lights[1].m_paramIndex = 7;
    env.SetPointLights(lights);
    env.SetPointLights(env.PointLights());  // the same list: kept, still a change
    // Seven image posts and two calls of SetPointLights. Each call counts once, however many
    // images or lights it carries.
    EXPECT_EQ(9u, env.ChangeCount().m_stamp);

    env.Update(m_resources);
    EXPECT_FALSE(env.IsDirty());
    ASSERT_EQ(2u, env.PointLights().size());
    EXPECT_EQ(7u, env.PointLights()[1].m_paramIndex);
    EXPECT_EQ(2.0f, env.PointLights()[1].m_position.Y());

    for (int face = 0; face < CLightingEnv::kFaces; ++face)
        ExpectFace(env.IrradianceTexture(), kIrradianceTag, face);
    for (int level = 0; level < CLightingEnv::kLevels; ++level) {
        CCubeTexture* texture = env.ReflectionTexture(level);
        ExpectFace(texture, LevelTag(level), 0);
        ExpectFace(texture, LevelTag(level), 5);
        EXPECT_EQ(9u, texture->Stamp().m_stamp);  // built at this change count
        EXPECT_EQ(nullptr, texture->Owner());
    }
    EXPECT_EQ(nullptr, env.ReflectionTexture(-1));
    EXPECT_EQ(nullptr, env.ReflectionTexture(5));
    ASSERT_NE(nullptr, env.SpectrumTexture());
    EXPECT_EQ(8u, env.SpectrumTexture()->Width());

    // The images were given up once they were textures.
    EXPECT_TRUE(env.IrradianceImage(0).IsNull());
    EXPECT_TRUE(env.ReflectionImage(4, 5).IsNull());
    EXPECT_TRUE(env.SpectrumImage(0).IsNull());
    // One irradiance cube, five reflection cubes and the spectrum.
    EXPECT_EQ(7u, m_resources->NakedTextureCount());

    // Nothing changed: a second update rebuilds nothing.
    CCubeTexture* irradiance = env.IrradianceTexture();
    env.Update(m_resources);
    // The cube was uploaded when ExpectFace bound it. The same pointer, still uploaded, shows that
    // the second update neither replaced nor released it.
    EXPECT_EQ(irradiance, env.IrradianceTexture());
    EXPECT_TRUE(irradiance->IsUploaded());
}

TEST_F(LightingEnvLive, AMissingOrBadLevelCostsOnlyItself)
{
    struct Case {
        const char* what;
        int level;
        // Spoils the level's faces; null: the level is never posted.
        void (*spoil)(CLightingEnv::Faces&);
    };
    const Case cases[] = {
        {"level 0 missing", 0, nullptr},
        {"level 2 missing", 2, nullptr},
        {"level 4 missing", 4, nullptr},
        {"an empty face", 1, [](CLightingEnv::Faces& f) { f[2] = CPtr<CCanvasU8>(); }},
        {"an empty first face", 3, [](CLightingEnv::Faces& f) { f[0] = CPtr<CCanvasU8>(); }},
        {"a face of other channels", 2, [](CLightingEnv::Faces& f) { f[4] = Face(0, 4, 4, 1); }},
        {"a face without pixels", 3, [](CLightingEnv::Faces& f) { f[5] = CPtr<CCanvasU8>(new CCanvasU8()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own environment; the one before has released its textures at the end
        // of its round.
        m_env.reset(new CLightingEnv);
        // The braces make a list holding this one level, which is left out here. A spoiled version
        // is posted afterwards, so the level has no good images to fall back on.
        PostEnvironment({c.level});
        if (c.spoil != nullptr) {
            CLightingEnv::Faces faces;
            FillFaces(faces, LevelTag(c.level));
            c.spoil(faces);
            m_env->SetReflectionImages(c.level, faces);
        }
        m_env->Update(m_resources);

        EXPECT_EQ(nullptr, m_env->ReflectionTexture(c.level));
        // The other levels, the irradiance and the spectrum must come out as usual: a bad level
        // neither stops the update nor shifts its neighbours.
        for (int level = 0; level < CLightingEnv::kLevels; ++level)
            if (level != c.level)
                ExpectFace(m_env->ReflectionTexture(level), LevelTag(level), 1);
        ExpectFace(m_env->IrradianceTexture(), kIrradianceTag, 1);
        EXPECT_NE(nullptr, m_env->SpectrumTexture());
        // The spoiled level's faces are dropped with the rest.
        for (int face = 0; face < CLightingEnv::kFaces; ++face)
            EXPECT_TRUE(m_env->ReflectionImage(c.level, face).IsNull());
        m_env->ReleaseTextures();
    }
}

TEST_F(LightingEnvLive, IncompleteIrradianceGivesNoTextureAndDropsItsFaces)
{
    CLightingEnv& env = Env();
    CLightingEnv::Faces faces;
    FillFaces(faces, kIrradianceTag);
    // One missing face is enough to lose the cube, and the five good faces are given up along with
    // it.
    faces[3] = CPtr<CCanvasU8>();
    env.SetIrradianceImages(faces);
    env.Update(m_resources);
    EXPECT_EQ(nullptr, env.IrradianceTexture());
    for (int face = 0; face < CLightingEnv::kFaces; ++face)
        EXPECT_TRUE(env.IrradianceImage(face).IsNull());
    // These were never posted, so the update leaves them null.
    EXPECT_EQ(nullptr, env.SpectrumTexture());
    EXPECT_EQ(nullptr, env.ReflectionTexture(0));
}

// Parts posted before a later failure stay in effect; what was not posted
// again after the last update is gone, its images having been given up.
TEST_F(LightingEnvLive, ASecondLoadThatFailsKeepsWhatItPosted)
{
    CLightingEnv& env = Env();
    PostEnvironment();
    env.Update(m_resources);

    // The next environment fails at level 2 but its last levels load.
    CLightingEnv::Faces faces;
    FillFaces(faces, kIrradianceTag + 1);
    env.SetIrradianceImages(faces);
    // The first update gave up the images of level 2, so with no new post there is nothing to
    // build that level from. The same goes for the spectrum.
    for (int level : {0, 1, 3, 4}) {
        FillFaces(faces, LevelTag(level) + 1);
        env.SetReflectionImages(level, faces);
    }
    env.Update(m_resources);

    ExpectFace(env.IrradianceTexture(), kIrradianceTag + 1, 2);
    for (int level : {0, 1, 3, 4})
        ExpectFace(env.ReflectionTexture(level), LevelTag(level) + 1, 2);
    EXPECT_EQ(nullptr, env.ReflectionTexture(2));
    EXPECT_EQ(nullptr, env.SpectrumTexture());
    // The irradiance and four levels. The seven textures of the first load are no longer filed, so
    // they do not pile up with each load.
    EXPECT_EQ(5u, m_resources->NakedTextureCount());
}

TEST_F(LightingEnvLive, LevelsOutsideTheRangeAreIgnored)
{
    CLightingEnv& env = Env();
    PostEnvironment();
    env.Update(m_resources);
    // Taken after the update, when the environment is not dirty, so that a refused post would show
    // in the flag as well as in the count.
    const uint64_t count = env.ChangeCount().m_stamp;

    LogRecorder log;
    CLightingEnv::Faces faces;
    FillFaces(faces, 1);
    // The values just below and just above the range 0 to 4, and one far outside it.
    for (int level : {-1, 5, 1000}) {
        EXPECT_FALSE(env.SetReflectionImages(level, faces));
        EXPECT_TRUE(env.ReflectionImage(level, 0).IsNull());
    }
    EXPECT_FALSE(log.assertions.empty());
    EXPECT_FALSE(env.IsDirty());
    EXPECT_EQ(count, env.ChangeCount().m_stamp);
    for (int level = 0; level < CLightingEnv::kLevels; ++level)
        ExpectFace(env.ReflectionTexture(level), LevelTag(level), 0);
}

TEST_F(LightingEnvLive, RebindUploadsTheCubesAgainFromTheirKeptCopies)
{
    CLightingEnv& env = Env();
    PostEnvironment();
    env.Update(m_resources);
    CCubeTexture* level3 = env.ReflectionTexture(3);
    // Binds and uploads the cube, so that there is a GL texture for the rebind to release.
    ExpectFace(level3, LevelTag(3), 4);
    env.SpectrumTexture()->Bind();
    const GLuint spectrumName = env.SpectrumTexture()->Id();

    env.RequestRebind();
    env.Update(m_resources);
    EXPECT_FALSE(env.IsRebindPending());
    EXPECT_EQ(level3, env.ReflectionTexture(3));  // the same objects, released
    // Has to be checked before ExpectFace below, whose Bind uploads the cube again.
    EXPECT_FALSE(level3->IsUploaded());
    EXPECT_EQ(0u, level3->Id());
    EXPECT_FALSE(env.IrradianceTexture()->IsUploaded());
    EXPECT_EQ(spectrumName, env.SpectrumTexture()->Id());  // keeps no copy: not released
    ExpectFace(level3, LevelTag(3), 4);
}

TEST_F(LightingEnvLive, WithoutAManagerNothingIsBuiltOrLost)
{
    CLightingEnv& env = Env();
    PostEnvironment();
    LogRecorder log;
    // The second argument asks for the images to be given up after the build. Without a manager
    // the call stops before that, so the images stay and the environment remains dirty for a later
    // try.
    env.CreateTextures(CPtr<CGLResourceManager>(), true);
    EXPECT_TRUE(log.Asserted("renderer != NULL"));
    EXPECT_EQ(nullptr, env.IrradianceTexture());
    EXPECT_FALSE(env.IrradianceImage(0).IsNull());
    EXPECT_TRUE(env.IsDirty());

    env.CreateTextures(m_resources, false);  // keeping the images
    ExpectFace(env.ReflectionTexture(2), LevelTag(2), 3);
    // With false the faces survive the build, unlike after Update.
    EXPECT_FALSE(env.ReflectionImage(2, 3).IsNull());
}

// Dropping the environment with live textures makes no GL call and leaves
// nothing filed with the manager.
TEST_F(LightingEnvLive, DestructionUnfilesItsTextures)
{
    PostEnvironment();
    Env().Update(m_resources);
    Env().ReflectionTexture(0)->Bind();
    // Drops the environment without ReleaseTextures, which the TearDown of the other tests calls
    // first. One cube has been uploaded by then, the others not necessarily.
    m_env.reset();
    EXPECT_EQ(0u, m_resources->NakedTextureCount());
}

}  // namespace
}  // namespace OrvalisSDK
