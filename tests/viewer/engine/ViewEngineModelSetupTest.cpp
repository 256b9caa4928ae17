// What a model file says about its presentation, applied by the engine's model load: the
// environment it wants, the orbit camera, the mirror floor and the backdrop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

}  // namespace
