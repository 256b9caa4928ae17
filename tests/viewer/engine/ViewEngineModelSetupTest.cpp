// What a model file says about its presentation, applied by the engine's model load: the
// environment it wants, the orbit camera, the mirror floor and the backdrop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "render/frame/CRenderEngine.h"
#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"
#include "viewer/engine/ViewEngine.h"
#include "viewer/engine/ViewEngineImpl.h"
#include "viewer/engine/ViewEngineTestSupport.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::ViewEngineTest;

namespace {

// One triangle (0,0,0) (2,0,0) (0,2,0) and the presentation settings in the scene's extras.
std::string Document(const std::string& extras)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="0.001"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="g"><mesh>
      <source id="p"><float_array id="pa" count="9">0 0 0 2 0 0 0 2 0</float_array>
        <technique_common><accessor source="#pa" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="s">
      <node id="n"><instance_geometry url="#g"/></node>
      <extra><technique profile="QUORT">)" +
           extras + R"(</technique></extra>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

class ModelFile {
public:
    explicit ModelFile(const std::string& extras)
    {
        char folder[] = "/tmp/quen-engine-model-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_folder = folder;
        m_path = m_folder + "/model.dae";
        const std::string text = Document(extras);
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size())
            m_path.clear();
        if (file != nullptr)
            std::fclose(file);
    }
    ~ModelFile()
    {
        unlink((m_folder + "/model.dae").c_str());
        rmdir(m_folder.c_str());
    }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_folder, m_path;
};

TEST(ViewEngineModelSetup, EnvironmentNameComesBackEvenWithoutACamera)
{
    ModelFile file("<lightingEnvironment><environmentName>studio</environmentName></lightingEnvironment>");
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    engine->SetColouredBackdrop(true, Colour(0.0F, 0.0F, 1.0F, 1.0F, 0));
    std::wstring name = L"before";
    ASSERT_TRUE(engine->LoadModelFromDisk(file.Path(), name));
    EXPECT_EQ(L"studio", name);
    // Named environment, no backdrop kind: the backdrop goes so the sky box shows.
    EXPECT_FALSE(impl.BackdropOn());
    EXPECT_EQ(0u, impl.RenderEngine()->BackgroundOverlays().Size());
    EXPECT_EQ(impl.RollingBall().Get(), engine->GetSceneController().Get());
}

TEST(ViewEngineModelSetup, OrbitCameraMirrorFloorAndColourBackdrop)
{
    ModelFile file(
        "<viewMode>1</viewMode>"
        "<reflectionSettings><reflectiveTableEnabled>1</reflectiveTableEnabled></reflectionSettings>"
        "<backdrop><type>color</type><color>1 0 0</color></backdrop>");
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    engine->Resized(320, 240);
    std::wstring name;
    ASSERT_TRUE(engine->LoadModelFromDisk(file.Path(), name));
    EXPECT_TRUE(name.empty());
    // The orbit camera is current, whatever the panel's mode, with the current viewport.
    EXPECT_EQ(static_cast<CSceneController*>(impl.AzimElev().Get()), engine->GetSceneController().Get());
    EXPECT_EQ(0, impl.NavigationMode());
    EXPECT_EQ(320, engine->GetSceneController()->CopyView().ViewportWidth());
    EXPECT_TRUE(impl.BackdropOn());
    EXPECT_EQ(1u, impl.RenderEngine()->BackgroundOverlays().Size());

    CRenderingOptions options;
    impl.RenderEngine()->GetRenderingOptions(options);
    EXPECT_DOUBLE_EQ(0.5, options.reflectionOpacity);
    // The model was centred on import: its lowest point is the floor.
    const float radius = std::sqrt(8.0F) / 2.0F;
    EXPECT_NEAR(radius * 2.0F, impl.Mirror()->Size(), 1e-4F);
    EXPECT_NEAR(-1.0F, impl.Mirror()->Height(), 1e-4F);
    EXPECT_NEAR(radius * 10.0F + 1.0F, impl.SkyBox()->BoxSide(), 1e-3F);

    // A file without those settings turns the floor's pass off and the rolling ball back on.
    ModelFile plain("");
    ASSERT_TRUE(engine->LoadModelFromDisk(plain.Path(), name));
    impl.RenderEngine()->GetRenderingOptions(options);
    EXPECT_DOUBLE_EQ(0.0, options.reflectionOpacity);
    EXPECT_EQ(impl.RollingBall().Get(), engine->GetSceneController().Get());
    EXPECT_TRUE(impl.BackdropOn());  // no kind, no environment: the backdrop stays
}

// The panel's buttons after a load: zoom in and out move the current controller as a zoom of
// +-480 does, reset brings back the reset view whatever navigation came before, and other ids do
// nothing; none of them touches the mirror floor, while every mouse operation re-tests it.
TEST(ViewEngineModelSetup, PanelButtonsAndTheMirrorToggleAfterALoad)
{
    ModelFile file(
        "<reflectionSettings><reflectiveTableEnabled>1</reflectiveTableEnabled></reflectionSettings>");
    struct Engine {
        std::unique_ptr<ViewEngine> engine = NoWindowEngine();
        explicit Engine(const char* path)
        {
            engine->Resized(320, 240);
            std::wstring name;
            EXPECT_TRUE(engine->LoadModelFromDisk(path, name));
        }
        ViewEngineImpl& Impl() { return engine->Impl(); }
        CViewDesc View() { return engine->GetSceneController()->CopyView(); }
        void Button(int id)
        {
            ViewEngine::StateLock lock = engine->LockState();
            Impl().OnHudButton(id, nullptr);
        }
        void Zoom(float delta) { engine->GetSceneController()->Zoom(delta); }
    };
    auto expectSameView = [](const CViewDesc& a, const CViewDesc& b, const char* what) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a.Eye()[k], b.Eye()[k], 1e-4F) << what << " eye " << k;
            EXPECT_NEAR(a.Direction()[k], b.Direction()[k], 1e-5F) << what << " direction " << k;
        }
    };

    // Each button against the controller steered by hand on a twin engine.
    const struct {
        int id;
        float zoom;  // what the hand-steered twin is given (0: nothing)
    } buttons[] = {{5, 480.0F}, {6, -480.0F}, {3, 0.0F}, {7, 0.0F}, {-1, 0.0F}};
    for (const auto& b : buttons) {
        Engine pressed(file.Path()), steered(file.Path());
        const CViewDesc before = pressed.View();
        pressed.Button(b.id);
        if (b.zoom != 0.0F)
            steered.Zoom(b.zoom);
        expectSameView(pressed.View(), steered.View(), "button");
        float moved = 0.0F;
        for (int k = 0; k < 3; ++k)
            moved += std::fabs(pressed.View().Eye()[k] - before.Eye()[k]);
        EXPECT_EQ(b.zoom != 0.0F, moved > 1e-4F) << b.id;
    }

    // Reset: the same view after a reset, navigated before or not.
    Engine plain(file.Path()), navigated(file.Path());
    navigated.Zoom(3000.0F);
    navigated.engine->MouseButtonDown(0.5F, 0.5F, 1, 0);
    navigated.engine->MouseDelta(0.2F, 0.1F, 0.7F, 0.6F);
    navigated.engine->MouseButtonUp(1);
    plain.Button(0);
    navigated.Button(0);
    expectSameView(plain.View(), navigated.View(), "reset");

    // The floor is on after the load (the eye looks at it from above); an eye put below it by
    // the controller alone is not noticed by a button, and is by the next mouse operation.
    Engine engine(file.Path());
    ASSERT_NEAR(-1.0F, engine.Impl().Mirror()->Height(), 1e-4F);
    EXPECT_TRUE(engine.Impl().MirrorToggle()->IsOn());
    {
        StateLocked<CSceneController> controller = engine.engine->GetSceneController();
        CViewDesc below = controller->CopyView();
        below.SetEye(CVector3(0.0F, -30.0F, 1.0F));
        controller->SetState(controller->Root(), below);
    }
    engine.Button(5);
    EXPECT_TRUE(engine.Impl().MirrorToggle()->IsOn());
    engine.engine->MouseWheelDelta(0.0F);
    EXPECT_FALSE(engine.Impl().MirrorToggle()->IsOn());

    // A later file without the floor leaves the toggle as the visibility test finds it.
    ModelFile plainFile("");
    std::wstring name;
    ASSERT_TRUE(engine.engine->LoadModelFromDisk(plainFile.Path(), name));
    CRenderingOptions options;
    engine.Impl().RenderEngine()->GetRenderingOptions(options);
    EXPECT_DOUBLE_EQ(0.0, options.reflectionOpacity);
    EXPECT_TRUE(engine.Impl().MirrorToggle()->IsOn());
}

}  // namespace
