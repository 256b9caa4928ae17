// The settings a model file carries besides its geometry: cameras, printable areas,
// transparency, lighting environment, backdrop, reflection and view.

#include <cctype>
#include <cmath>

#include "core/text/Strings.h"
#include "imaging/canvas/CCanvasU8.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/MatrixText.h"
#include "sceneio/import/ModelText.h"
#include "sceneio/import/SceneImportData.h"
#include "sceneio/materials/CMaterialResolver.h"
#include "threedio/materials/C3DCamera.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

namespace OrvalisSDK {

namespace {

// Turns camera events and entries of the file's tag tree into the scene's view setup, printable
// areas and transparency settings. Camera runs while the node stack is filled during the import,
// whereas the Read methods work on the finished tree. They look entries up through ValueOf and
// TextOf, which accept a null node or value, so an absent optional entry usually leaves the
// target's current setting alone. ReadPrintableArea and the backdrop code also draw on the
// materials, resolver and image pool, so they must run while the importer still holds these.
const C3DTaggedTypeVariant* ValueOf(const C3DTagValueTree* node, const char* child)
{
    const C3DTagValueTree* found = node ? node->FindChild(child) : nullptr;
    return found ? found->GetValue() : nullptr;
}

// A missing value and a value without text both become an empty string, because building a
// std::string from a null pointer is undefined. Keyword comparisons then simply fail to match.
std::string TextOf(const C3DTaggedTypeVariant* value)
{
    const char* text = value ? value->GetText() : nullptr;
    return text ? text : "";
}

std::string Upper(std::string text)
{
    // The cast to unsigned char matters: toupper is undefined for negative arguments, which bytes
    // above 0x7F would be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The inverse of the transpose of the upper-left 3 x 3 block; the identity when it is
// (nearly) singular.
CMatrix NormalMatrix(const CMatrix& w)
{
    auto a = [&](int r, int c) { return w[r * 4 + c]; };
    const float det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                      a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                      a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
    // Starting from the identity leaves the fourth row and column without translation, as only the
    // 3 x 3 block is overwritten below.
    CMatrix result = CMatrix::Identity();
    if (std::fabs(det) < 0.001f)
        return result;
    // Cofactor matrix / det = inverse transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the indices cyclically gives each cofactor its sign without a separate
            // factor. For r = 0, c = 1 they are rows 1, 2 and columns 2, 0, giving a(1,2) * a(2,0)
            // - a(1,0) * a(2,2), which is already negated.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            result[r * 4 + c] = (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) / det;
        }
    return result;
}

}  // namespace

// Keeps a single camera per scene: the first one stands unless a later one sits under fewer open
// nodes. With a camera kept at depth 3, one at depth 2 replaces it, while others at depth 3 or 4
// are ignored.
void CGenericImport::Camera(const C3DCamera* camera, const C3DTagValueTree*)
{
    if (!camera || !m_sceneData)
        return;
    ViewSetupData& setup = m_sceneData->m_viewSetup;
    // While m_cameraDepth is still -1, the unsigned cast makes it 4294967295, so a camera already
    // present in the target gives way to the first one received.
    if (setup.m_hasCamera &&
        !(static_cast<std::uint32_t>(m_nodeStack.size()) < static_cast<std::uint32_t>(m_cameraDepth)))
        return;
    float position[3], direction[3];
    camera->GetPosition(position);
    camera->GetDirection(direction);
    // Built parent first, so the innermost node's transform applies first (a camera under a
    // scaled root is scaled with the model's geometry).
    CMatrix world = CMatrix::Identity();
    for (const CPtr<CSceneNode>& node : m_nodeStack)
        if (node && node->HasTransform())
            world = CMatrix::Multiply(world, node->Transform());
    // With row vectors the eye is the point times the matrix; the direction goes through the
    // normal matrix, so a scaled node does not bend it.
    const CVector3 eye = CMatrix::TransformPoint(world, CVector3(position[0], position[1], position[2]));
    const CVector3 dir =
        CMatrix::TransformDirection(NormalMatrix(world), CVector3(direction[0], direction[1], direction[2]));
    CViewDesc view;
    view.SetEye(eye);
    view.SetDirection(dir);
    // A field of view of 60 with an aspect ratio of 1.5 is stored as 40. Zero, negative and NaN
    // ratios fail the first test, and infinity, which would give a field of view of 0, fails the
    // second.
    const float aspect = camera->GetAspectRatio();
    // A camera without an aspect ratio keeps the default field of view rather than an
    // infinite one.
    if (aspect > 0.0f && std::isfinite(aspect))
        view.SetFov(camera->GetFieldOfView() / aspect);
    view.SetNearFar(camera->GetNearPlane(), camera->GetFarPlane());
    setup.m_camera = view;
    setup.m_hasCamera = true;
    m_cameraDepth = static_cast<std::int32_t>(m_nodeStack.size());
}

// Merges one area into the record with the same id, or adds a record. On a repeated id, names and
// sizes that are absent keep their earlier values, but the substrate is always rebuilt. An area
// without an id is ignored.
void CGenericImport::ReadPrintableArea(const C3DTagValueTree* area)
{
    const C3DTaggedTypeVariant* idValue = ValueOf(area, "id");
    if (!idValue || !m_sceneData)
        return;
    const std::wstring id = ModelTextToWide(TextOf(idValue));
    std::vector<PrintableAreaData>& areas = m_sceneData->m_printableAreas;
    PrintableAreaData* record = nullptr;
    for (PrintableAreaData& existing : areas)
        if (existing.m_id == id) {
            record = &existing;
            break;
        }
    if (!record) {
        areas.emplace_back(id);
        // The pointer is taken after the append, since growing the vector may move its elements;
        // nothing is added to it later in this method.
        record = &areas.back();
    }
    if (const C3DTaggedTypeVariant* v = ValueOf(area, "user_visible_name"))
        record->m_userVisibleName = ModelTextToWide(TextOf(v));
    if (const C3DTaggedTypeVariant* v = ValueOf(area, "material_based"); v && v->GetBool()) {
        if (const C3DTaggedTypeVariant* f = ValueOf(area, "frontmaterial"))
            record->m_frontMaterial = ModelTextToWide(TextOf(f));
        if (const C3DTaggedTypeVariant* b = ValueOf(area, "backmaterial"))
            record->m_backMaterial = ModelTextToWide(TextOf(b));
    }
    // Without a substrate material of its own, the area uses its front material, which may have
    // been set by an earlier entry with the same id.
    std::wstring substrateMaterial = ModelTextToWide(TextOf(ValueOf(area, "substrate_material_id")));
    if (substrateMaterial.empty())
        substrateMaterial = record->m_frontMaterial;
    CSubstrateData substrate;
    bool hasTexture = false;
    const auto material = m_materials.find(substrateMaterial);
    if (material != m_materials.end() && material->second) {
        int image = -1;
        hasTexture =
            material->second->GetTextureImage(C3DCommonMaterial::COLOUR_DIFFUSE, &image) && image != -1;
        if (m_resolver)
            m_resolver->FillSubstrate(substrate, material->second, m_imagePool);
        // Set after FillSubstrate so that this kind holds whatever the resolver wrote, and also
        // when there is no resolver.
        substrate.m_kind = 4;
    }
    // True only when the substrate uses the front material and no diffuse image was found. Front
    // material "A" with no substrate id matches if "A" is untextured, but not if it has a diffuse
    // image. Two empty names also match.
    record->m_substrateMatches = substrateMaterial == record->m_frontMaterial && !hasTexture;
    // This replaces the whole substrate, so the name has to be written afterwards or it would be
    // lost.
    record->m_substrate = substrate;
    if (const C3DTaggedTypeVariant* v = ValueOf(area, "substrate_name"))
        record->m_substrate.m_name = ModelTextToWide(TextOf(v));
    if (Upper(TextOf(ValueOf(area, "flatrep"))) == "RECT") {
        if (const C3DTaggedTypeVariant* v = ValueOf(area, "hsizemm"))
            record->m_hSizeMM = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(area, "vsizemm"))
            record->m_vSizeMM = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(area, "thicknessmm"))
            record->m_thicknessMM = v->GetFloat();
    }
    if (const C3DTagValueTree* node = area->FindChild("transform")) {
        // Filled from a fresh object, so entries missing here take its defaults instead of values
        // from an earlier area with the same id.
        PrintAreaTransform transform;
        if (const C3DTaggedTypeVariant* v = ValueOf(node, "originX"))
            transform.originX = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(node, "originY"))
            transform.originY = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(node, "rotation"))
            transform.rotation = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(node, "flip"))
            transform.flip = v->GetBool();
        if (const C3DTaggedTypeVariant* v = ValueOf(node, "front_matrix"))
            ParseMatrixText(TextOf(v), transform.m_frontMatrix);
        if (const C3DTaggedTypeVariant* v = ValueOf(node, "back_matrix"))
            ParseMatrixText(TextOf(v), transform.m_backMatrix);
        transform.m_present = true;
        record->m_transform = transform;
    }
}

// Requires a non-null tree and a scene target already set. Without a backdrop type the backdrop
// stays as it was, while an unrecognised type resets it to 0.
void CGenericImport::ReadLightingEnvironment(const C3DTagValueTree* tree)
{
    ViewSetupData& setup = m_sceneData->m_viewSetup;
    if (const C3DTagValueTree* env = tree->FindDeep("lightingEnvironment"))
        if (const C3DTaggedTypeVariant* name = ValueOf(env, "environmentName"))
            setup.environmentName = ModelTextToWide(TextOf(name));
    const C3DTagValueTree* backdrop = tree->FindDeep("backdrop");
    const C3DTaggedTypeVariant* type = ValueOf(backdrop, "type");
    if (!type)
        return;
    const std::string kind = Upper(TextOf(type));
    if (kind == "COLOR") {
        setup.m_backdropType = 1;
        if (const C3DTaggedTypeVariant* colour = ValueOf(backdrop, "color")) {
            std::vector<float> numbers;
            ParseNumberList(TextOf(colour), numbers);
            // Missing numbers read as 0, never past the list.
            numbers.resize(std::max<size_t>(numbers.size(), 3), 0.0f);
            // A text holding only "1" gives the colour (1, 0, 0). Numbers after the third are
            // ignored and the fourth component is fixed at 1.
            setup.m_backdropColour = Colour(numbers[0], numbers[1], numbers[2], 1.0f, 0);
        }
    } else if (kind == "IMAGE") {
        setup.m_backdropType = 2;
        const C3DTaggedTypeVariant* id = ValueOf(backdrop, "imagePoolID");
        // 0xFFFFFFFF is -1 read as unsigned, the same "no image" index the substrate code tests
        // for. The backdrop type stays 2 even when no image can be obtained.
        if (id && id->GetUInt32() != 0xFFFFFFFFu && m_poolCanvas) {
            CPtr<CCanvas> canvas = m_poolCanvas->Canvas(m_imagePool, static_cast<int>(id->GetUInt32()));
            // Canvases of another class are not accepted, and the previous backdrop image then
            // remains.
            if (canvas && dynamic_cast<CCanvasU8*>(canvas.Get()))
                setup.m_backdropImage = canvas;
        }
    } else {
        setup.m_backdropType = 0;
    }
}

void CGenericImport::ReadTransparencyMode(const C3DTagValueTree* tree)
{
    const C3DTagValueTree* extras = tree->FindDeep("extras");
    const std::string profile = extras ? TextOf(extras->GetValue()) : "";
    // The text of the extras node itself decides whether its children are read; with any other
    // text both settings stay untouched.
    if (profile != "QUORT_TRANSPARENCY_MODE" && profile != "QUORT")
        return;
    TranspSettingsData& settings = m_sceneData->m_transparency;
    // The comparison ignores case, and absent or unknown words leave the current accuracy in
    // place.
    const std::string accuracy = Upper(TextOf(ValueOf(extras, "transparentAccuracy")));
    if (accuracy == "LESS")
        settings.m_accuracy = 0;
    else if (accuracy == "BEST")
        settings.m_accuracy = 1;
    const std::string mode = Upper(TextOf(ValueOf(extras, "transparentAAMode")));
    if (mode == "STATIC")
        settings.m_antialiasMode = 2;
    else if (mode == "ALWAYS")
        settings.m_antialiasMode = 1;
    else if (mode == "NEVER")
        settings.m_antialiasMode = 0;
}

void CGenericImport::ReadReflectionAndView(const C3DTagValueTree* tree)
{
    ViewSetupData& setup = m_sceneData->m_viewSetup;
    if (const C3DTagValueTree* reflection = tree->FindDeep("reflectionSettings")) {
        if (const C3DTaggedTypeVariant* v = ValueOf(reflection, "reflectiveTableEnabled"))
            setup.reflectiveTableEnabled = v->GetBool();
        if (const C3DTaggedTypeVariant* v = ValueOf(reflection, "reflectionOpacity"))
            setup.reflectionOpacity = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(reflection, "reflectionFadeSize"))
            setup.reflectionFadeSize = v->GetFloat();
        if (const C3DTaggedTypeVariant* v = ValueOf(reflection, "reflectionFadePosition"))
            setup.reflectionFadePosition = v->GetFloat();
    }
    const C3DTagValueTree* mode = tree->FindDeep("viewMode");
    if (!mode || !mode->GetValue())
        return;
    // The mode is stored whatever its value, but the matrices below are read for mode 1 only.
    setup.viewMode = mode->GetValue()->GetInt32();
    if (setup.viewMode != 1)
        return;
    const struct {
        const char* key;
        CMatrix* target;
    } matrices[] = {{"azimElevModelXform", &setup.azimElevModelXform},
                    {"azimElevCamXform", &setup.azimElevCamXform},
                    {"floatingModeXform", &setup.floatingModeXform}};
    for (const auto& m : matrices) {
        // Each matrix is searched for from the root of the tree, not beneath the viewMode node.
        const C3DTagValueTree* node = tree->FindDeep(m.key);
        // Parsing goes into a temporary, so text that fails to parse cannot leave a half-written
        // matrix in the view setup.
        CMatrix parsed;
        if (node && ParseMatrixText(TextOf(node->GetValue()), parsed))
            *m.target = parsed;
    }
}

}  // namespace OrvalisSDK
