/*
 * Checks the parameter store of a shader through a test subclass that lists which names each kind
 * of parameter accepts. A setter looks its name up in the list for its kind and drops the value
 * when it is not there; canvases and strings also carry a stamp that rises with each store, so
 * that users can tell when to rebuild. Colours are kept both as set and in an RGB form. The later
 * tests cover the notice sent on destruction and the locking between setters, frame holds and the
 * first listing of names.
 */
#include "scene/shading/CShader.h"

#include "TestShader.h"
#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace OrvalisSDK {
namespace {

using SceneTest::CTestShader;

CPtr<CCanvas> SmallCanvas()
{
    return CPtr<CCanvas>(new CCanvasU8(2, 2, 3, 0));
}

TEST(CShader, NamesNotListedForTheKindAreIgnored)
{
    CTestShader shader;
    // Each name is listed, but for another kind than the setter's.
    shader.SetCanvas("colour", SmallCanvas());
    shader.SetColour("diffuse", Colour(CLR_RGB, 0));
    shader.SetColour("unknown", Colour(0.2, 0.3, 0.4, 1.0, 0));
    shader.SetVector("gloss", CVector4(1, 2, 3, 4));
    shader.SetFloat("normal", 1.0F);
    shader.SetString("bump", "text");

    CPtr<CCanvas> canvas;
    Colour colour;
    // Starting values that no setter here passes, so a getter that writes its output despite
    // returning false is noticed.
    CVector4 vec(9, 9, 9, 9);
    float f = 7.0F;
    std::string s = "untouched";
    EXPECT_FALSE(shader.GetCanvas("colour", canvas));
    EXPECT_FALSE(shader.GetColour("diffuse", colour));
    EXPECT_FALSE(shader.GetColourRGB("unknown", colour));
    EXPECT_FALSE(shader.GetVector("gloss", vec));
    EXPECT_FALSE(shader.GetFloat("normal", f));
    EXPECT_FALSE(shader.GetString("bump", s));
    // A rejected name must not leave an empty entry behind either.
    EXPECT_TRUE(shader.Canvases().empty());
    // Outputs stay as they were.
    EXPECT_EQ(vec, CVector4(9, 9, 9, 9));
    EXPECT_EQ(f, 7.0F);
    EXPECT_EQ(s, "untouched");
}

TEST(CShader, SettersStoreListedValues)
{
    CTestShader shader;
    const CPtr<CCanvas> canvas = SmallCanvas();
    shader.SetCanvas("diffuse", canvas);
    shader.SetVector("normal", CVector4(0, 1, 0, 0));
    shader.SetFloat("gloss", 0.75F);
    shader.SetString("name", "floor");

    CPtr<CCanvas> gotCanvas;
    CVector4 vec;
    float f = 0.0F;
    std::string s;
    ASSERT_TRUE(shader.GetCanvas("diffuse", gotCanvas));
    EXPECT_EQ(gotCanvas, canvas);  // shared, not copied
    ASSERT_TRUE(shader.GetVector("normal", vec));
    EXPECT_EQ(vec, CVector4(0, 1, 0, 0));
    ASSERT_TRUE(shader.GetFloat("gloss", f));
    EXPECT_EQ(f, 0.75F);
    ASSERT_TRUE(shader.GetString("name", s));
    EXPECT_EQ(s, "floor");
}

TEST(CShader, CanvasAndStringStampsChangeOnEverySet)
{
    CTestShader shader;
    shader.SetCanvas("diffuse", SmallCanvas());
    // The entry is created with stamp 1 and the store raises it, so one set gives 2.
    const std::uint64_t afterFirst = shader.Canvases().at("diffuse").m_stamp.m_stamp;
    EXPECT_EQ(afterFirst, 2U);  // a new entry starts at 1

    // A null canvas is stored, answered as present, and stamps.
    shader.SetCanvas("diffuse", CPtr<CCanvas>());
    CPtr<CCanvas> got = SmallCanvas();
    ASSERT_TRUE(shader.GetCanvas("diffuse", got));
    EXPECT_TRUE(got.IsNull());
    EXPECT_EQ(shader.Canvases().at("diffuse").m_stamp.m_stamp, afterFirst + 1);

    // The same text twice stamps twice, so a program built in between is rebuilt.
    shader.SetString("program", "!!ARBfp1.0 END");
    // Held by value, as a user of the program would keep it, so the next set cannot change it.
    const CDirtyStamp built = shader.Strings().at("program").m_stamp;
    shader.SetString("program", "!!ARBfp1.0 END");
    EXPECT_EQ(shader.Strings().at("program").m_stamp.m_stamp, built.m_stamp + 1);
}

TEST(CShader, ClearCanvasesNullsAndStampsOnlyExistingEntries)
{
    // Clearing must not create entries for names that are listed but were never set.
    CTestShader empty;
    empty.ClearCanvases();
    EXPECT_TRUE(empty.Canvases().empty());

    CTestShader shader;
    shader.SetCanvas("diffuse", SmallCanvas());
    shader.SetCanvas("bump", SmallCanvas());
    // The second set puts "bump" at stamp 3 while "diffuse" is at 2, which shows that clearing
    // raises each stamp from its own value.
    shader.SetCanvas("bump", SmallCanvas());
    const std::uint64_t diffuse = shader.Canvases().at("diffuse").m_stamp.m_stamp;
    const std::uint64_t bump = shader.Canvases().at("bump").m_stamp.m_stamp;
    shader.ClearCanvases();
    ASSERT_EQ(shader.Canvases().size(), 2U);
    for (const auto& entry : shader.Canvases())
        EXPECT_TRUE(entry.second.Data().IsNull()) << entry.first;
    EXPECT_EQ(shader.Canvases().at("diffuse").m_stamp.m_stamp, diffuse + 1);
    EXPECT_EQ(shader.Canvases().at("bump").m_stamp.m_stamp, bump + 1);
}

TEST(CShader, SetColourConvertsAndMarksTheProfile)
{
    CTestShader shader;
    shader.SetColour("colour", Colour(0.25, 0.5, 0.75, 0.5, 0));
    Colour stored, rgb;
    ASSERT_TRUE(shader.GetColour("colour", stored));
    ASSERT_TRUE(shader.GetColourRGB("colour", rgb));
    EXPECT_EQ(stored.Profile(), CLR_PROFILE_SRGB);  // converted from profile 0
    EXPECT_FLOAT_EQ(stored.Alpha(), 0.5F);
    EXPECT_EQ(rgb.ColourSpace(), CLR_RGB);
    EXPECT_NEAR(rgb.Channel(0), 0.25F, 1e-4F);
    EXPECT_NEAR(rgb.Channel(1), 0.5F, 1e-4F);
    EXPECT_NEAR(rgb.Channel(2), 0.75F, 1e-4F);

    // Grey and CMYK colours get an RGB form too.
    Colour grey(CLR_GRAY, 1);
    // One grey level has to come back as equal red and blue.
    const float g = 0.4F;
    grey.Set(&g, CLR_GRAY, 1, 1.0F, 0);
    shader.SetColour("tint", grey);
    ASSERT_TRUE(shader.GetColourRGB("tint", rgb));
    EXPECT_NEAR(rgb.Channel(0), 0.4F, 1e-4F);
    EXPECT_NEAR(rgb.Channel(2), 0.4F, 1e-4F);

    Colour cmyk(CLR_CMYK, 4);
    // Full magenta and yellow without cyan or black make red.
    const float c[4] = {0.0F, 1.0F, 1.0F, 0.0F};
    cmyk.Set(c, CLR_CMYK, 4, 1.0F, 0);
    shader.SetColour("tint", cmyk);
    ASSERT_TRUE(shader.GetColourRGB("tint", rgb));
    EXPECT_GT(rgb.Channel(0), 0.9F);  // red
    EXPECT_LT(rgb.Channel(1), 0.1F);
}

TEST(CShader, SetColourWithinToleranceReusesTheLastConversion)
{
    CTestShader shader;
    shader.SetColour("colour", Colour(0.5, 0.5, 0.5, 1.0, 0));
    Colour first;
    ASSERT_TRUE(shader.GetColourRGB("colour", first));

    // Each channel and the alpha differ from the colour set before by 0.0004, which is within the
    // tolerance; the 0.502 used further down is off by 0.002 and is not.
    const Colour near(0.5004, 0.4996, 0.5004, 1.0004, 0);
    shader.SetColour("tint", near);
    Colour stored, rgb;
    ASSERT_TRUE(shader.GetColour("tint", stored));
    ASSERT_TRUE(shader.GetColourRGB("tint", rgb));
    // The colour as passed (not converted, so still profile 0) ...
    EXPECT_EQ(stored.Profile(), CLR_PROFILE_NONE);
    EXPECT_FLOAT_EQ(stored.Channel(0), 0.5004F);
    // ... paired with the earlier conversion, unchanged.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(rgb.Channel(i), first.Channel(i));

    // An unlisted name stores nothing, even for the cached colour.
    shader.SetColour("unlisted", near);
    EXPECT_FALSE(shader.GetColour("unlisted", stored));

    // Beyond the tolerance a new conversion runs.
    shader.SetColour("tint", Colour(0.502, 0.5, 0.5, 1.0, 0));
    ASSERT_TRUE(shader.GetColourRGB("tint", rgb));
    EXPECT_NEAR(rgb.Channel(0), 0.502F, 1e-4F);
}

TEST(CShader, ParameterNamesAreCachedPerKind)
{
    CTestShader shader;
    // Kind 0 has no names, and -1 and kShaderParamKinds lie just outside the range on either side;
    // each answers with an empty list.
    EXPECT_TRUE(shader.ParameterNames(0).empty());
    EXPECT_TRUE(shader.ParameterNames(-1).empty());
    EXPECT_TRUE(shader.ParameterNames(kShaderParamKinds).empty());
    EXPECT_EQ(shader.ParameterNames(PARAM_FLOAT), (ShaderParamNames{"colourStrength", "gloss"}));
    shader.SetFloat("gloss", 1.0F);
    shader.SetFloat("gloss", 2.0F);
    shader.ParameterNames(PARAM_FLOAT);
    shader.ParameterNames(0);
    // The setters look names up in the same cached list, so two sets and two direct queries cost
    // one listing.
    EXPECT_EQ(shader.ListCalls(PARAM_FLOAT), 1);
    // An empty result is cached as well: kind 0 was asked for twice but listed once.
    EXPECT_EQ(shader.ListCalls(0), 1);
    // A kind is listed on first use, and nothing has asked for canvases.
    EXPECT_EQ(shader.ListCalls(PARAM_CANVAS), 0);
}

// The notifier in force for one test; records what the destructor reports.
class CShaderDestroyed : public ::testing::Test {
protected:
    // The records are static and outlive a single test, so they are emptied before the notifier
    // goes in.
    void SetUp() override
    {
        s_seen.clear();
        s_gloss.clear();
        CShader::SetDestroyedNotifier(&Record);
    }
    // The notifier is shared by all shaders; left in place, it would go on recording those of
    // later tests.
    void TearDown() override { CShader::SetDestroyedNotifier(nullptr); }

    // Static, so that it can be passed as a plain function pointer; the results therefore go to
    // static members.
    static void Record(const CShader* shader)
    {
        s_seen.push_back(shader);
        // The tables are still whole when the notice goes out.
        float gloss = -1.0F;
        // Reads through the shader while it is being destroyed. The -1 would remain if the value
        // were already gone.
        shader->GetFloat("gloss", gloss);
        s_gloss.push_back(gloss);
    }
    static std::vector<const CShader*> s_seen;
    static std::vector<float> s_gloss;
};
std::vector<const CShader*> CShaderDestroyed::s_seen;
std::vector<float> CShaderDestroyed::s_gloss;

TEST_F(CShaderDestroyed, LastReleaseTellsTheNotifierFirst)
{
    // Kept only to compare with the reported pointer; the object is gone by then and must not be
    // read.
    const CShader* address = nullptr;
    {
        CPtr<CShader> shader(new CTestShader);
        shader->SetFloat("gloss", 0.5F);
        address = shader.Get();
        CPtr<CShader> second = shader;
        // Drops one of two references. The second goes at the end of the block, and only that one
        // destroys the shader.
        shader.ResetNull();
        EXPECT_TRUE(s_seen.empty());  // still referenced
    }
    ASSERT_EQ(s_seen.size(), 1U);
    EXPECT_EQ(s_seen[0], address);
    EXPECT_EQ(s_gloss[0], 0.5F);

    // Without a notifier a shader is destroyed silently, so the count stays at 1.
    CShader::SetDestroyedNotifier(nullptr);
    {
        CTestShader unseen;
    }
    EXPECT_EQ(s_seen.size(), 1U);
}

TEST(CShaderThreads, SettersWaitForFrameHoldsAndNeverTearValues)
{
    CTestShader shader;
    // Stored before the threads start, so the reader finds a position from its first pass on.
    shader.SetVector("position", CVector4(0, 0, 0, 0));
    shader.SetFloat("gloss", 0.0F);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};

    // A "render" thread: hold shared, read as a frame would, release.
    std::thread frame([&] {
        while (!stop.load()) {
            shader.LockParameters();
            CVector4 v;
            // Writers put the same number in all four components, so unequal ones mean a read that
            // mixed two stores.
            if (shader.GetVector("position", v) && !(v[0] == v[1] && v[1] == v[2] && v[2] == v[3]))
                ++torn;
            CPtr<CCanvas> canvas;
            shader.GetCanvas("diffuse", canvas);
            shader.UnlockParameters();
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 300; ++i) {
                // The ranges 0 to 299, 1000 to 1299 and 2000 to 2299 do not overlap, so a mix of
                // two writers' vectors always shows.
                const float x = float(w * 1000 + i);
                shader.SetVector("position", CVector4(x, x, x, x));
                shader.SetFloat("gloss", x);
                // Switching between null and a new canvas makes the reader take and drop
                // references while the entry is being replaced.
                shader.SetCanvas("diffuse", i % 2 ? SmallCanvas() : CPtr<CCanvas>());
                // Red moves in steps of 1/7, far beyond the tolerance, so conversions keep running
                // instead of being reused.
                shader.SetColour("colour", Colour(double(i % 7) / 7.0, 0.5, 0.5, 1.0, 0));
            }
        });
    for (auto& t : writers)
        t.join();
    // Set only after the writers have finished, so the reader runs alongside them to the end.
    stop = true;
    frame.join();
    EXPECT_EQ(torn.load(), 0);

    // A setter started during a frame's hold lands only after the release.
    std::atomic<bool> stored{false};
    shader.LockParameters();
    std::thread late([&] {
        shader.SetFloat("gloss", -5.0F);
        stored = true;
    });
    // Gives the late thread time to start and reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(stored.load());
    // Has to come before the join: the late setter waits for this release, and joining first would
    // block forever.
    shader.UnlockParameters();
    late.join();
    float gloss = 0.0F;
    ASSERT_TRUE(shader.GetFloat("gloss", gloss));
    EXPECT_EQ(gloss, -5.0F);
}

TEST(CShaderThreads, FirstNameListingIsSafeUnderRace)
{
    // The list is built once per shader, so each round needs a new one to repeat the race.
    for (int round = 0; round < 20; ++round) {
        CTestShader shader;
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                // Whichever thread comes first builds the list; the others must get the complete
                // one, not a partly filled one.
                if (shader.ParameterNames(PARAM_STRING) != ShaderParamNames{"name", "program"})
                    ++wrong;
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
        // Four simultaneous first queries still cost a single listing.
        EXPECT_EQ(shader.ListCalls(PARAM_STRING), 1);
    }
}

}  // namespace
}  // namespace OrvalisSDK
