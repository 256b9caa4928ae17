// Environment packages loaded through the view engine: the sky box is dressed with the
// package's faces and only ever grows, a broken package leaves it alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "scene/graph/CSkyBoxNode.h"
#include "scene/shading/CShader.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "support/SharedTestData.h"
#include "viewer/engine/BasicProgressReporter.h"
#include "viewer/engine/ViewEngine.h"
#include "viewer/engine/ViewEngineImpl.h"
#include "viewer/engine/ViewEngineTestSupport.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::ViewEngineTest;
using namespace OrvalisSDK::EnvironmentPackageTest;

namespace {

// Calls the constructor directly, because the Create function returns null when start-up finds no
// window, while the constructed engine still loads environments. The model reporter stays null.
std::unique_ptr<ViewEngine>
NoWindowEngine(const CPtr<CProgressReporter>& environmentReporter = CPtr<CProgressReporter>())
{
    return std::unique_ptr<ViewEngine>(
        new ViewEngine(CNativeWindowDesc(), 4, environmentReporter, CPtr<CProgressReporter>()));
}

// The face shaders of the sky box, in face order.
std::vector<const CShader*> FaceShaders(const CSkyBoxNode& box)
{
    // A missing surface is entered as null, so the list has six entries for any model and can be
    // compared index by index. The pointers serve only for comparing identity.
    std::vector<const CShader*> shaders;
    const CModel model = box.BoxModel();
    for (unsigned f = 0; f < 6; ++f)
        shaders.push_back(model.NumSurfaces() > f ? model.Surface(f).Shader(true).Get() : nullptr);
    return shaders;
}

Bytes PackageOfSize(const char* boxSize)
{
    // The size text reaches the sky box one to one: "35000" gives a side of 35000.
    EnvironmentPackage package = FullEnvironment();
    package.Set("boxSizeMM.txt", TextBytes(boxSize), true);
    return package.Write();
}

TEST(ViewEngineEnvironment, PackagesDressTheSkyBoxWhichOnlyGrows)
{
    // The test keeps its own pointer so that it can read the reporter after the load has returned.
    CPtr<BasicProgressReporter> reporter(new BasicProgressReporter);
    std::unique_ptr<ViewEngine> engine = NoWindowEngine(CPtr<CProgressReporter>(reporter));
    ViewEngineImpl& impl = engine->Impl();

    // Larger than the 20000 a new engine starts with, so this package is able to enlarge the box.
    const Bytes large = PackageOfSize("35000");
    ASSERT_TRUE(engine->SetEnvironmentFromData(large.data(), int32_t(large.size())));
    EXPECT_FLOAT_EQ(35000.0F, impl.SkyBox()->BoxSide());
    const std::vector<const CShader*> first = FaceShaders(*impl.SkyBox());
    for (const CShader* shader : first)
        EXPECT_NE(nullptr, shader);
    EXPECT_TRUE(reporter->IsFinished());
    EXPECT_DOUBLE_EQ(100.0, reporter->Percent());

    // A smaller package replaces every face but keeps the side.
    const Bytes small = PackageOfSize("500");
    ASSERT_TRUE(engine->SetEnvironmentFromData(small.data(), int32_t(small.size())));
    EXPECT_FLOAT_EQ(35000.0F, impl.SkyBox()->BoxSide());
    const std::vector<const CShader*> second = FaceShaders(*impl.SkyBox());
    for (size_t f = 0; f < 6; ++f)
        EXPECT_NE(first[f], second[f]) << "face " << f;

    // A model sets the side to its own size; a later package can only enlarge it again.
    QUEN_REQUIRE_SHARED_TESTDATA();
    std::wstring name;
    ASSERT_TRUE(engine->LoadModelFromDisk(BoxModel().c_str(), name));
    // The model's side is ten times its radius plus one, far below 500, which is why the small
    // package that was ignored above enlarges the box further down.
    const float modelSide = impl.SkyBox()->BoxSide();
    EXPECT_LT(modelSide, 20.0F);
    ASSERT_TRUE(engine->SetEnvironmentFromData(small.data(), int32_t(small.size())));
    EXPECT_FLOAT_EQ(500.0F, impl.SkyBox()->BoxSide());
}

TEST(ViewEngineEnvironment, FromAFileWithAndWithoutReporters)
{
    // The folder name must be a writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/quen-engine-env-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/studio \xc3\xa9t\xc3\xa9.env";  // a UTF-8 name
    ASSERT_TRUE(FullEnvironment().WriteFile(path));

    std::unique_ptr<ViewEngine> engine = NoWindowEngine();  // reports nowhere
    EXPECT_TRUE(engine->SetEnvironment(path.c_str()));
    EXPECT_FLOAT_EQ(35000.0F, engine->Impl().SkyBox()->BoxSide());
    // Not UTF-8: the engine thread catches the conversion's failure.
    EXPECT_FALSE(engine->SetEnvironment("/tmp/\xff\xfe.env"));
    // Status 2 is left by the command whose exception was caught, where an ordinary command leaves
    // 0. The load after it shows that the engine thread survived and still takes work.
    EXPECT_EQ(2, engine->Impl().ThreadStatus());
    EXPECT_TRUE(engine->SetEnvironment(path.c_str()));

    // The file goes first, because rmdir removes only an empty folder.
    unlink(path.c_str());
    rmdir(folder);
}

TEST(ViewEngineEnvironment, BrokenPackagesLeaveTheSkyBox)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    const Bytes good = FullEnvironment().Write();
    ASSERT_TRUE(engine->SetEnvironmentFromData(good.data(), int32_t(good.size())));
    // Taken after a good load, so the comparisons below are made against real faces and a side of
    // 35000.
    const std::vector<const CShader*> faces = FaceShaders(*impl.SkyBox());

    struct Case {
        const char* what;
        std::function<void(EnvironmentPackage&)> damage;
    };
    const Case cases[] = {
        {"missing face", [](EnvironmentPackage& p) { p.Remove("zneg.jpg"); }},
        {"missing spectrum", [](EnvironmentPackage& p) { p.Remove("spectrum_00.png"); }},
        {"bad light file",
         [](EnvironmentPackage& p) { p.Set("PointLightSources.txt", TextBytes("1\n5\n1 2 3\n")); }},
    };
    // Each damaged package also asks for a side of 90000. That would win over 35000, so a load
    // that applied the size before finding the damage would show up in the side.
    for (const Case& c : cases) {
        EnvironmentPackage package = FullEnvironment();
        package.Set("boxSizeMM.txt", TextBytes("90000"), true);
        c.damage(package);
        const Bytes bytes = package.Write();
        EXPECT_FALSE(engine->SetEnvironmentFromData(bytes.data(), int32_t(bytes.size()))) << c.what;
        EXPECT_FLOAT_EQ(35000.0F, impl.SkyBox()->BoxSide()) << c.what;
        EXPECT_EQ(faces, FaceShaders(*impl.SkyBox())) << c.what;
    }
    // Only the bytes given are read.
    EXPECT_FALSE(engine->SetEnvironmentFromData(good.data(), int32_t(good.size() / 2)));
    // Half of the good package is refused even though the remaining bytes lie right behind it in
    // memory.
    EXPECT_EQ(faces, FaceShaders(*impl.SkyBox()));
}

}  // namespace
