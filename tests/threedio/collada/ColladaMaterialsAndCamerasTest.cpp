// What a document's effects and cameras become: textures with their pool ids, wrap and filter
// codes; the vote on how a document writes transparency; camera values and placement.
#include "ColladaRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ColladaTest;

namespace {

// Keeps, per material, its textures (file, pool id, set), wrap pair and filters, and its transparency.
class MaterialRecorder : public Recorder {
public:
    // The -1 values stay in place when a getter writes nothing, so a test can tell an unfilled
    // field from a real code or pool id, both of which start at 0 or above in the expected values.
    struct Texture {
        std::string file;
        int image = -1;
        std::string set;
        int minification = -1, magnification = -1;
    };
    // The textures array is indexed by the material's own slot number, so entries 0 and 1 exist
    // but keep their defaults. Slot 2 holds the diffuse texture and slot 3 the specular one.
    struct Material {
        std::string name;
        float transparency = -1.0f;
        Texture textures[4];
        int wrapS = -1, wrapT = -1;
    };
    // Kept in the order the importer defines the materials. The tests index this list with the
    // index of their case, so they depend on that order matching the document.
    std::vector<Material> defined;

    // The base version runs first so that the recorder's own log in materials is filled as well;
    // the texture test reads the custom map from there. The values are then copied into plain
    // strings and numbers, so the tests can look at them after the import without touching the
    // material again.
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree) override
    {
        Recorder::DefineMaterial(material, tree);
        Material m;
        m.name = material->GetName();
        material->GetFloat(C3DCommonMaterial::FLOAT_TRANSPARENCY, &m.transparency);
        for (int slot = 2; slot <= 3; ++slot) {
            Texture& t = m.textures[slot];
            const char* file = material->GetTextureFile(slot);
            // A std::string must not be built from a null pointer, so a slot without a file
            // becomes an empty string. The coordinate set below gets the same treatment.
            t.file = file != nullptr ? file : "";
            material->GetTextureImage(slot, &t.image);
            const char* set = material->GetTextureCoordSet(slot);
            t.set = set != nullptr ? set : "";
            material->GetTextureFilter(slot, &t.minification, &t.magnification);
        }
        material->GetWrap(&m.wrapS, &m.wrapT);
        defined.push_back(m);
    }
};

// Builds the two linked parameters that a COLLADA texture goes through. For sid "d" and image
// "img", the surface "d-surf" names the image, the sampler "d" names the surface, and a texture
// element then refers to "d". The wrap and filter elements in states belong to the sampler, so
// they are placed inside it, after the source.
std::string Sampled(const std::string& sid, const std::string& image, const std::string& states)
{
    return "<newparam sid=\"" + sid + "-surf\"><surface type=\"2D\"><init_from>" + image +
           "</init_from></surface></newparam><newparam sid=\"" + sid + "\"><sampler2D><source>" + sid +
           "-surf</source>" + states + "</sampler2D></newparam>";
}

// The effect is found by a naming rule: material "m0" points at "#m0-fx". A caller has to give its
// effect exactly that id, or the reference leads nowhere.
std::string Material(const std::string& id)
{
    return "<material id=\"" + id + "\"><instance_effect url=\"#" + id + "-fx\"/></material>";
}

// Works for a bare name too: without a slash rfind gives npos, and npos + 1 wraps to 0, so the
// whole string comes back.
std::string FileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

// Packs all cases into one document, one effect and material per row, so that pool ids can be
// compared across materials as well as within one. Each row sets states on the diffuse sampler and
// leaves the specular sampler bare, which shows the defaults next to the explicit codes.
TEST(ColladaMaterials, TexturesTakeTheirImageWrapAndFilterAndEveryUseItsOwnPoolId)
{
    Fixture fixture;
    fixture.Write("tex.png", "png");
    fixture.Write("spec.png", "png");
    struct Case {
        const char* wrapS;
        const char* wrapT;
        const char* minification;
        const char* magnification;
        // Expected codes for the four strings. For wrapping, CLAMP is 0, BORDER 1, WRAP 2 and
        // MIRROR 3, while NONE, an empty element or an unknown word falls back to 2. For filters,
        // NEAREST is 0, LINEAR 1 and the four mipmap kinds 2 to 5; NONE or an unknown word falls
        // back to 1.
        int s, t, min, mag;
    } const cases[] = {
        {"MIRROR", "CLAMP", "NEAREST", "LINEAR", 3, 0, 0, 1},
        {"BORDER", "WRAP", "NEAREST_MIPMAP_NEAREST", "LINEAR_MIPMAP_NEAREST", 1, 2, 2, 3},
        {"NONE", "odd", "NEAREST_MIPMAP_LINEAR", "LINEAR_MIPMAP_LINEAR", 2, 2, 4, 5},
        {"", "", "NONE", "unknown", 2, 2, 1, 1},
    };
    std::string effects, materials;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string id = "m" + std::to_string(i);
        const std::string states = "<wrap_s>" + std::string(c.wrapS) + "</wrap_s><wrap_t>" + c.wrapT +
                                   "</wrap_t><minfilter>" + c.minification + "</minfilter><magfilter>" +
                                   c.magnification + "</magfilter>";
        // Both samplers are declared in the profile before the technique that uses them. The
        // texcoord carries the row number, so a coordinate set that ended up on the wrong material
        // would show.
        effects += "<effect id=\"" + id + "-fx\"><profile_COMMON>" + Sampled("d", "img", states) +
                   Sampled("s", "spec", "") +
                   "<technique sid=\"t\"><phong><diffuse><texture texture=\"d\" texcoord=\"UV" +
                   std::to_string(i) +
                   "\"/></diffuse><specular><texture texture=\"s\" texcoord=\"S\"/></specular></phong>"
                   "</technique></profile_COMMON>";
        // The first effect also names the image in a custom map.
        if (i == 0) {
            effects +=
                "<extra><technique profile=\"QUORT\"><custom_material><maps><m><parameter>art"
                "</parameter><image_id>img</image_id></m></maps></custom_material></technique></extra>";
        }
        effects += "</effect>";
        materials += Material(id);
    }
    const std::string libraries =
        "<library_images><image id=\"img\"><init_from>tex.png</init_from></image>"
        "<image id=\"spec\"><init_from>spec.png</init_from></image></library_images>"
        "<library_effects>" +
        effects + "</library_effects><library_materials>" + materials + "</library_materials>";
    // The backdrop names the same image id as the diffuse textures and the custom map. It is there
    // to show that a use outside the materials gets a pool entry of its own too.
    const std::string sceneExtra = "<extra><technique profile=\"QUORT\"><backdrop><type>IMAGE</type>"
                                   "<imageLibDaeID>img</imageLibDaeID></backdrop></technique></extra>";
    MaterialRecorder recorder;
    ASSERT_EQ(fixture.Import(fixture.Write("doc.dae", Document(libraries, "", "", sceneExtra)), recorder), 0);

    // Has to stop the test when it fails, because the loop below indexes defined by case number.
    ASSERT_EQ(recorder.defined.size(), std::size(cases));
    std::set<int> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const MaterialRecorder::Material& m = recorder.defined[i];
        EXPECT_EQ(FileName(m.textures[2].file), "tex.png") << i;
        EXPECT_EQ(m.textures[2].set, "UV" + std::to_string(i)) << i;
        // Follows the id back through the pool, so the check covers what the id stands for and not
        // just that one was given. A null name is turned into an empty string, which then fails
        // the comparison instead of crashing.
        const char* pooled = fixture.pool->GetImageName(m.textures[2].image);
        EXPECT_EQ(std::string(pooled != nullptr ? pooled : ""), fixture.modelFolder + "/tex.png") << i;
        EXPECT_EQ(FileName(m.textures[3].file), "spec.png") << i;
        EXPECT_EQ(m.textures[3].set, "S") << i;
        // The diffuse sampler is imported last, so its wrap pair is the material's.
        EXPECT_EQ(m.wrapS, c.s) << i;
        EXPECT_EQ(m.wrapT, c.t) << i;
        EXPECT_EQ(m.textures[2].minification, c.min) << i;
        EXPECT_EQ(m.textures[2].magnification, c.mag) << i;
        // A sampler without filters gives the default code on the specular slot.
        EXPECT_EQ(m.textures[3].minification, 1) << i;
        EXPECT_EQ(m.textures[3].magnification, 1) << i;
        // The set drops duplicates, so two uses that shared a pool id would leave it smaller than
        // the number of uses. With four cases that number is 2 * 4 + 2 = 10.
        ids.insert(m.textures[2].image);
        ids.insert(m.textures[3].image);
    }
    // Every use of an image is an entry of its own: two per material, the custom map, the backdrop.
    const size_t uses = 2 * std::size(cases) + 2;
    EXPECT_NE(recorder.materials[0].find("m:art=img#"), std::string::npos) << recorder.materials[0];
    // The searched text is 10 characters long, so this is the position of the first digit after
    // the '#'. atoi stops at the first character that is not a digit, so the rest of the log line
    // does no harm.
    const size_t mapAt = recorder.materials[0].find("m:art=img#") + 10;
    ids.insert(std::atoi(recorder.materials[0].c_str() + mapAt));
    const size_t backdropAt = recorder.endImportTree.find("imagePoolID=");
    ASSERT_NE(backdropAt, std::string::npos) << recorder.endImportTree;
    // Skips the 12 characters of "imagePoolID=" to reach the number.
    ids.insert(std::atoi(recorder.endImportTree.c_str() + backdropAt + 12));
    EXPECT_EQ(ids.size(), uses);
    // If a getter had left a texture at its initial -1, that value would be in the set and could
    // make up the expected count by itself.
    EXPECT_EQ(ids.count(-1), 0u);
    // Decoding is counted per use as well: only two files exist, yet ten decodes are expected.
    EXPECT_EQ(fixture.wrapper.decoded.size(), uses);
}

// Checks how the materials of a document are judged together. For A_ONE the plain reading is 1 -
// alpha * factor, so alpha 1 with factor 0 reads as fully transparent. When that reading holds for
// all materials of a document, the values are flipped and arrive as 0. Documents from the exporter
// with the recognised tool name are taken literally and keep 1.
TEST(ColladaMaterials, TransparencyVoteDecidesWhetherTheDocumentIsInverted)
{
    struct Transparent {
        const char* opaque;  // A_ONE or RGB_ZERO
        const char* colour;
        float factor;
    };
    struct Case {
        const char* name;
        std::vector<Transparent> materials;
        // The recognised tool name matches regardless of case and with a version after it, but not
        // when its last word is missing.
        const char* tool;  // authoring tool of the contributor, or null
        // Transparency as the receiver gets it, after a possible flip: 0 is opaque and 1 is
        // invisible. In the RGB_ZERO row with 0.3, 0.6 and 0.9, the sum is 1.8, so 1 - 1.8 / 3
        // gives 0.4.
        std::vector<float> expected;
    } const cases[] = {
        // Every material reads fully transparent: the document means opaque.
        {"all opaque-coded", {{"A_ONE", "0 0 0 1", 0}, {"A_ONE", "0 0 0 1", 0}}, nullptr, {0, 0}},
        {"own exporter",
         {{"A_ONE", "0 0 0 1", 0}, {"A_ONE", "0 0 0 1", 0}},
         "Pellomar Collada Exporter 3.1",
         {1, 1}},
        {"own exporter, other case", {{"A_ONE", "0 0 0 1", 0}}, "pellomar COLLADA exporter", {1}},
        {"name cut short", {{"A_ONE", "0 0 0 1", 0}}, "Pellomar Collada", {0}},
        {"other tool", {{"A_ONE", "0 0 0 1", 0}}, "Some Modeller", {0}},
        // 1 opaque-coded against 1 clear and 1 partial: not inverted.
        {"mixed",
         {{"A_ONE", "0 0 0 1", 1}, {"A_ONE", "0 0 0 0.5", 1}, {"A_ONE", "0 0 0 1", 0}},
         nullptr,
         {0, 0.5f, 1}},
        // RGB_ZERO: 1 - (r + g + b) * f / 3.
        {"rgb zero partial", {{"RGB_ZERO", "0.3 0.6 0.9 1", 1}}, nullptr, {0.4f}},
        {"rgb zero opaque-coded", {{"RGB_ZERO", "0 0 0 1", 1}}, nullptr, {0}},
        {"rgb zero against a_one",
         {{"RGB_ZERO", "1 1 1 0", 0.5f}, {"A_ONE", "0 0 0 1", 0.5f}},
         nullptr,
         {0.5f, 0.5f}},
    };
    // The vote covers a whole document, so each case needs a document and an import of its own;
    // rows sharing one would vote together.
    for (const Case& c : cases) {
        Fixture fixture;
        std::string effects, materials;
        for (size_t i = 0; i < c.materials.size(); ++i) {
            const Transparent& t = c.materials[i];
            const std::string id = "m" + std::to_string(i);
            effects += "<effect id=\"" + id +
                       "-fx\"><profile_COMMON><technique sid=\"t\"><lambert><transparent opaque=\"" +
                       t.opaque + "\"><color>" + t.colour + "</color></transparent><transparency><float>" +
                       Number(t.factor) +
                       "</float></transparency></lambert></technique></profile_COMMON></effect>";
            materials += Material(id);
        }
        // Without a tool the asset part stays empty, so a null tool tests a document that does not
        // say who wrote it.
        const std::string asset = c.tool != nullptr ? "<contributor><authoring_tool>" + std::string(c.tool) +
                                                          "</authoring_tool></contributor>"
                                                    : "";
        MaterialRecorder recorder;
        ASSERT_EQ(
            fixture.Import(fixture.Write("doc.dae", Document("<library_effects>" + effects +
                                                                 "</library_effects><library_materials>" +
                                                                 materials + "</library_materials>",
                                                             "", asset)),
                           recorder),
            0)
            << c.name;
        ASSERT_EQ(recorder.defined.size(), c.expected.size()) << c.name;
        // The comparison allows a small difference because sums such as 0.3 + 0.6 + 0.9 are not
        // exact in floating point.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(recorder.defined[i].transparency, c.expected[i], 1e-6f) << c.name << " " << i;
    }
}

namespace {

// Copies the values of each camera while the callback runs. The inherited constructors let a test
// choose the hierarchy mode, which decides whether the camera arrives already placed.
class CameraRecorder : public Recorder {
public:
    using Recorder::Recorder;
    struct Shot {
        std::string name;
        float fov, aspect, nearPlane, farPlane;
        float position[3], direction[3], up[3];
    };
    std::vector<Shot> shots;
    void Camera(const C3DCamera* camera, const C3DTagValueTree* tree) override
    {
        Recorder::Camera(camera, tree);
        // The braces fill Shot in the order its members are declared, so reordering the struct
        // means reordering this list. The three vectors start as zeros and are filled by the
        // getters that follow.
        Shot s{camera->GetName(),
               camera->GetFieldOfView(),
               camera->GetAspectRatio(),
               camera->GetNearPlane(),
               camera->GetFarPlane(),
               {},
               {},
               {}};
        camera->GetPosition(s.position);
        camera->GetDirection(s.direction);
        camera->GetUp(s.up);
        shots.push_back(s);
    }
};

// Compares with a tolerance because the camera is turned by 90 degrees, and the cosine of that
// angle does not come out as exactly zero.
void ExpectVector(const float* actual, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(actual[0], x, 1e-4f) << what;
    EXPECT_NEAR(actual[1], y, 1e-4f) << what;
    EXPECT_NEAR(actual[2], z, 1e-4f) << what;
}

}  // namespace

// Imports each camera twice, once flat and once with nodes. The lens values must be the same both
// times, while position, direction and up vector change with the mode.
TEST(ColladaCameras, ValuesComeFromTheFileAndPlacementOnlyWhenFlat)
{
    struct Case {
        const char* optics;  // inside <perspective> or, for none, <orthographic>
        bool perspective;
        // The angle is the horizontal one in degrees. For yfov 30 and aspect 2 it is 2 * atan(2 *
        // tan 15), about 56.4. For angles of 90 and 60 the aspect is tan 45 / tan 30, about 1.732.
        // The zeros in the orthographic row are never compared.
        float fov, aspect, nearPlane, farPlane;
    } const cases[] = {
        {"<xfov>60</xfov><aspect_ratio>1.5</aspect_ratio><znear>0.1</znear><zfar>500</zfar>", true, 60, 1.5f,
         0.1f, 500},
        // Only yfov and the aspect: the horizontal angle follows from both.
        {"<yfov>30</yfov><aspect_ratio>2</aspect_ratio><znear>1</znear><zfar>2</zfar>", true,
         static_cast<float>(2 * std::atan(2 * std::tan(15 * M_PI / 180)) * 180 / M_PI), 2, 1, 2},
        // Both angles and no aspect: the aspect follows from them.
        {"<xfov>90</xfov><yfov>60</yfov><znear>1</znear><zfar>10</zfar>", true, 90,
         static_cast<float>(1 / std::tan(30 * M_PI / 180)), 1, 10},
        {"<xmag>1</xmag><ymag>1</ymag><znear>1</znear><zfar>10</zfar>", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string kind = c.perspective ? "perspective" : "orthographic";
        const std::string libraries = "<library_cameras><camera id=\"cam\"><optics><technique_common><" +
                                      kind + ">" + c.optics + "</" + kind +
                                      "></technique_common></optics></camera></library_cameras>";
        // Moved to (1, 2, 3) and turned 90 degrees about X: it looks along +Y with +Z up.
        const std::string scene = "<node id=\"n\"><translate>1 2 3</translate><rotate>1 0 0 90</rotate>"
                                  "<instance_camera url=\"#cam\"/></node>";
        for (int hierarchy : {0, 1}) {
            Fixture fixture;
            CameraRecorder recorder(hierarchy);
            // With this option the flat placement keeps the numbers written in the scene, so the
            // position can be compared directly with (1, 2, 3).
            ASSERT_EQ(fixture.Import(fixture.Write("cam.dae", Document(libraries, scene)), recorder,
                                     {{"unitScaleWantedInMM", "1000"}}),
                      0);
            const std::string what = std::string(c.optics) + " h" + std::to_string(hierarchy);
            if (!c.perspective) {
                // An orthographic camera is left out without failing the import: the result above
                // is still 0, but no camera callback comes.
                EXPECT_TRUE(recorder.shots.empty()) << what;
                continue;
            }
            ASSERT_EQ(recorder.shots.size(), 1u) << what;
            const CameraRecorder::Shot& s = recorder.shots[0];
            EXPECT_EQ(s.name, "cam") << what;
            EXPECT_NEAR(s.fov, c.fov, 1e-3f) << what;
            EXPECT_NEAR(s.aspect, c.aspect, 1e-4f) << what;
            EXPECT_FLOAT_EQ(s.nearPlane, c.nearPlane) << what;
            EXPECT_FLOAT_EQ(s.farPlane, c.farPlane) << what;
            if (hierarchy == 0) {
                // An unplaced camera looks along -Z with +Y up, and a turn of 90 degrees about X
                // takes those to +Y and +Z. The position also checks the order of the transforms:
                // if the turn were applied after the move, it would be (1, -3, 2).
                ExpectVector(s.position, 1, 2, 3, what + " position");
                ExpectVector(s.direction, 0, 1, 0, what + " direction");
                ExpectVector(s.up, 0, 0, 1, what + " up");
            } else {
                // The receiver places it with its node.
                ExpectVector(s.position, 0, 0, 0, what + " position");
                ExpectVector(s.direction, 0, 0, -1, what + " direction");
                ExpectVector(s.up, 0, 1, 0, what + " up");
            }
        }
    }
}
