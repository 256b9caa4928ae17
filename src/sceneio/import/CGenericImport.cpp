/*
 * Turns the callbacks of a format importer into a scene graph. Import picks the importer by file
 * extension and passes itself as the receiver; nodes then arrive on a stack, each object is built
 * in a model editor, and triangles are staged corner by corner and handed to workers in parts.
 * Surfaces keep their material names as tags until EndImport, when AssignShaders matches them with
 * the shaders DefineMaterial collected. A callback that finds the stream inconsistent sets
 * m_malformed, which fails the import even if the importer reports success. After a good run
 * FinishScene applies the model transform, copies the extras and centres the scene.
 */
#include "sceneio/import/CGenericImport.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

#include "core/reporting/CLogging.h"
#include "core/system/SystemInformation.h"
#include "core/text/Strings.h"
#include "scene/graph/CBoundingBoxVisitor.h"
#include "scene/graph/CMetaStringVisitor.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CImportFolder.h"
#include "sceneio/import/MatrixText.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/import/ModelText.h"
#include "sceneio/import/SceneImportData.h"
#include "sceneio/materials/CMaterialResolver.h"
#include "sceneio/materials/ShaderMaker.h"
#include "threedio/events/C3DProgressDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSink.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTagValueTreeConverter.h"
#include "threedio/values/C3DTaggedTypeVariant.h"
#include "threedio/values/CScopedTagValueTree.h"

namespace OrvalisSDK {

namespace {

const char kSource[] = "OrvalisCore/SceneIO/Private/Source/GenericImport";

// A part of a surface large enough that making it on a worker pays for handing it over.
constexpr std::size_t kTrianglesPerHandOver = 32768;

// Imports share the import layer's process-wide state (temporary folders, the COLLADA
// library): one runs at a time in the process, whichever engine asks.
std::mutex& ImportLock()
{
    // Made by the first caller; the language makes that first call safe between threads.
    static std::mutex lock;
    return lock;
}

// Passes an importer's progress on to a reporter that may be null. Percent is dropped, so the
// reporter hears of progress just as done and total pairs.
class CProgressAdapter : public C3DProgressDispatcher {
public:
    explicit CProgressAdapter(CProgressReporter* reporter) : m_reporter(reporter) {}
    void Begin() override
    {
        if (m_reporter)
            m_reporter->Reset();
    }
    void Progress(float done, float total) override
    {
        if (m_reporter)
            m_reporter->Report(done, total);
    }
    void End() override
    {
        if (m_reporter)
            m_reporter->Finish();
    }
    void Percent(float) override {}

private:
    CProgressReporter* m_reporter;
};

// Gives an empty string for a null node, a node without a value or a value without text, so
// callers can pass the result of a search unchecked.
std::wstring TreeText(const C3DTagValueTree* node)
{
    if (!node || !node->GetValue())
        return std::wstring();
    const char* text = node->GetValue()->GetText();
    return text ? ModelTextToWide(text) : std::wstring();
}

// A null tree, an absent child and a child without a value count as false.
bool TreeBool(const C3DTagValueTree* tree, const char* name)
{
    const C3DTagValueTree* node = tree ? tree->FindChild(name) : nullptr;
    return node && node->GetValue() && node->GetValue()->GetBool();
}

// The comparison is exact, with no tolerance: a matrix that is off by a rounding error keeps its
// transform, and a NaN entry counts as a difference.
bool IsIdentity(const CMatrix& m)
{
    const CMatrix identity = CMatrix::Identity();
    for (int i = 0; i < 16; ++i)
        if (!(m[i] == identity[i]))
            return false;
    return true;
}

}  // namespace

CGenericImport::CGenericImport(ImageImporter* imageLoader, const CPtr<VEImagePoolCanvas>& poolCanvas,
                               const CPtr<CProgressReporter>& progress)
    : m_modelTransform(CMatrix::Identity()), m_imageLoader(imageLoader), m_poolCanvas(poolCanvas)
{
    m_progress = progress;
    if (!m_imageLoader)
        AssertionFailed("m_imageLoader != NULL", kSource, 167);
}

CGenericImport::CGenericImport() : m_modelTransform(CMatrix::Identity()) {}

CGenericImport::~CGenericImport()
{
    ReleaseMaterials();
}

// Forgets the borrowed pointers without destroying what they point to; objects made by the factory
// go back to it in ReleaseFactoryObjects.
void CGenericImport::Reset()
{
    m_cameraDepth = -1;
    m_sceneData = nullptr;
    m_resolver = nullptr;
    m_converter = nullptr;
    m_surfaceIndex = 0;
    m_cornerIndex = 0;
    m_modelTransform = CMatrix::Identity();
    m_modelTransformNode = CPtr<CSceneNode>();
    m_staged.Clear();
    m_openSurface = nullptr;
    m_triangleOpen = false;
}

// Appends to the list and keeps what it already held. The result is the size of the whole list,
// not the number added: a list of 2 that gains 5 gives 7. A missing factory or another interface
// version gives 0.
unsigned CGenericImport::ListImportExtensions(std::vector<std::wstring>* list)
{
    if (!list) {
        AssertionFailed("list != NULL", kSource, 185);
        return 0;
    }
    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    if (!factory || factory->GetInterfaceVersion() != C3DImportFactory::kInterfaceVersion)
        return 0;
    C3DImport* registry = factory->CreateImport();
    if (!registry)
        return static_cast<unsigned>(list->size());
    for (unsigned f = 0; f < registry->NumFormats(); ++f) {
        const C3DTypeInfo* format = registry->GetFormat(f);
        for (unsigned e = 0; format && e < format->NumExtensions(); ++e) {
            char buffer[128] = {};
            if (format->GetExtension(buffer, sizeof buffer, e))
                list->push_back(Utf8ToWide(buffer));
        }
    }
    // The registry goes back while the factory still exists; the factory itself goes when the
    // function returns.
    factory->DestroyImport(registry);
    return static_cast<unsigned>(list->size());
}

// The clones can be returned just while m_factory is set, so this must run before that pointer is
// cleared.
void CGenericImport::ReleaseMaterials()
{
    for (auto& entry : m_materials)
        if (m_factory)
            m_factory->DestroyCommonMaterial(entry.second);
    m_materials.clear();
}

// Prepares the receiver for callbacks that do not come through Import. The target is kept by
// address and must outlive the stream.
void CGenericImport::BeginStream(SceneImportData& target, CMaterialResolver* resolver)
{
    m_sceneData = &target;
    m_resolver = resolver;
    m_malformed = false;
    m_cameraDepth = -1;
    m_shaders.clear();
    m_pendingGroups.clear();
}

// The result is 0 for success, 2 for a source that does not open, 3 for a malformed model or
// another exception, 4 for an invalid request, 6 for no factory, 7 for an unknown extension, 10
// for a factory of another interface version, 11 for a temporary folder or not-open failure
// reported during the import, and 1 for memory running out or another importer failure.
void CGenericImport::Import(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                            CProgressReporter* progress, CMaterialResolver* resolver)
{
    // Declared first and so released last: the factory and all it made are gone before the next
    // import may start.
    std::lock_guard<std::mutex> importLock(ImportLock());
    m_shaders.clear();
    m_pendingGroups.clear();
    m_resolver = resolver;
    m_cameraDepth = -1;
    m_modelTransform = CMatrix::Identity();
    m_modelTransformNode = CPtr<CSceneNode>();
    m_malformed = false;
    m_errorReason.clear();

    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    if (!factory) {
        result = 6;
        return;
    }
    if (factory->GetInterfaceVersion() != C3DImportFactory::kInterfaceVersion) {
        result = 10;
        return;
    }
    m_factory = factory.get();
    // What the factory made goes back to it before the factory goes, however the import ends:
    // a receiver or a worker may throw through the format importer.
    struct CFactoryObjects {
        CGenericImport& owner;
        C3DImport* registry;
        ~CFactoryObjects() { owner.ReleaseFactoryObjects(registry); }
    } objects{*this, factory->CreateImport()};
    // The handlers run while objects is still alive, so DropPartialScene can wait for the workers
    // before the materials, the image pool and the converter are returned.
    try {
        result = ImportWith(objects.registry, path, target, progress);
    } catch (const std::bad_alloc&) {
        result = 1;
        // What the import made goes first, so the line can be written.
        DropPartialScene(target);
        m_errorLine = 0;
        m_errorReason = OutOfMemoryReason();
    } catch (const CLoadAllowance::Exceeded& refusal) {
        // Work or memory past the load's allowance gives the same code as a malformed model; the
        // refusal's own text tells the two apart.
        result = 3;
        DropPartialScene(target);
        m_errorLine = 0;
        m_errorReason = refusal.what();
    } catch (...) {
        result = 3;
        DropPartialScene(target);
    }
}

std::int32_t CGenericImport::ImportWith(C3DImport* registry, const std::wstring& path,
                                        SceneImportData& target, CProgressReporter* progress)
{
    // Nothing resolved for an earlier model may answer for a material of this one.
    if (m_resolver)
        m_resolver->ClearCache();

    std::error_code error;
    // This form of absolute reports failure through error and gives an empty path instead of
    // throwing. Normalising works on the text alone: "/work/a/../b/part.x" gives the folder
    // "/work/b". The extension is taken from the file name, so a dot in a folder name cannot be
    // mistaken for one.
    std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(WideToUtf8(path)), error);
    m_filePath = Utf8ToWide(absolute.lexically_normal().string());
    m_folder = Utf8ToWide(absolute.lexically_normal().parent_path().string());
    m_extension = PathExtension(Utf8ToWide(absolute.filename().string()));

    C3DImportFactory* factory = m_factory;
    // Holds a copy of the factory pointer, as the source must go back to the factory that made it.
    // That happens when this method returns, before ReleaseFactoryObjects clears m_factory.
    const auto destroySource = [factory](C3DFileDataSource* source) {
        factory->DestroyFileDataSource(source);
    };
    std::unique_ptr<C3DFileDataSource, decltype(destroySource)> source(
        factory->CreateFileDataSource(WideToUtf8(m_filePath).c_str()), destroySource);
    if (!source || !source->IsOpen())
        return 2;
    // The extension alone chooses the format; the content is not looked at here.
    const C3DTypeInfo* format = registry ? registry->FindFormat(WideToUtf8(m_extension).c_str()) : nullptr;
    if (!format)
        return 7;
    // The converter and the image pool are members because the callbacks use them during the
    // import, and because ReleaseFactoryObjects must find them if the import throws.
    m_converter = factory->CreateTagValueTreeConverter();
    m_sceneData = &target;
    m_imagePool = factory->CreateImagePool(m_imageLoader);
    CScopedTagValueTree options(factory);
    registry->GetDefaultOptions(options.Get(), format);
    if (C3DTagValueTree* node = options->FindDeep("fullFileName"))
        node->GetValue()->Set("fullFileName", WideToUtf8(m_filePath).c_str());
    // Lives until this method returns, so the folder outlasts the importer's work in it. An empty
    // path is a failure just for a format whose options ask for a folder.
    CImportFolder temp;
    if (C3DTagValueTree* node = options->FindDeep("tempFolder")) {
        if (temp.Path().empty())
            return 11;
        node->GetValue()->Set("tempFolder", temp.Path().c_str());
    }
    CProgressAdapter adapter(progress);
    const C3DImportResult outcome =
        registry->Import(source.get(), format, options.Get(), this, m_imagePool, &adapter);
    // Copied before the outcome is looked at, so a failed import reports its unusable images too,
    // and before the pool that holds the names is destroyed.
    target.m_unusableImages.clear();
    for (unsigned i = 0; i < m_imagePool->NumUnusableImages(); ++i)
        target.m_unusableImages.push_back({m_imagePool->GetUnusableImageName(i),
                                           m_imagePool->GetUnusableImageReason(i),
                                           m_imagePool->GetUnusableImageKind(i)});

    if (outcome.code != C3DImportResult::IMPORT_OK || m_malformed) {
        m_errorLine = outcome.line;
        m_errorReason = outcome.reason;
        if (outcome.code == C3DImportResult::IMPORT_OUT_OF_MEMORY && m_errorReason.empty())
            m_errorReason = OutOfMemoryReason();
        // Outcomes not listed below, running out of memory among them, keep 1. A stream the
        // importer called good but a callback marked malformed becomes 3.
        std::int32_t code = 1;
        switch (outcome.code) {
        case C3DImportResult::IMPORT_MALFORMED: code = 3; break;
        case C3DImportResult::IMPORT_INVALID_REQUEST: code = 4; break;
        case C3DImportResult::IMPORT_NOT_OPEN:
        case C3DImportResult::IMPORT_TEMP_FOLDER: code = 11; break;
        default: break;
        }
        if (outcome.code == C3DImportResult::IMPORT_OK)
            code = 3;
        // The half-built scene does not leave a failed import.
        target.m_root = CPtr<CSceneNode>();
        return code;
    }
    // Must run before the factory objects are released: it reads the cloned import tree and writes
    // the extras with the converter.
    FinishScene();
    return 0;
}

// Called by the guard in Import however the import ends. Materials go first and m_factory is
// cleared last, since each step in between needs the factory. The cleared pointers keep later
// calls from using returned objects.
void CGenericImport::ReleaseFactoryObjects(C3DImport* registry)
{
    ReleaseMaterials();
    m_factory->DestroyTagValueTree(m_importTree);
    m_importTree = nullptr;
    m_factory->DestroyImagePool(m_imagePool);
    m_imagePool = nullptr;
    m_factory->DestroyTagValueTreeConverter(m_converter);
    m_converter = nullptr;
    m_factory->DestroyImport(registry);
    m_factory = nullptr;
}

void CGenericImport::DropPartialScene(SceneImportData& target)
{
    // Workers still making triangles for the open object are waited for before what they
    // read goes.
    m_staged.Clear();
    // This points to a surface reached through the editor, so it is forgotten before the editor
    // goes; the editor in turn goes before the model it edits is replaced.
    m_openSurface = nullptr;
    m_triangleOpen = false;
    m_editor.reset();
    m_model = CModel();
    m_nodeStack.clear();
    m_namedNodes.clear();
    m_shaders.clear();
    m_pendingGroups.clear();
    target.m_root = CPtr<CSceneNode>();
}

void CGenericImport::FinishScene()
{
    if (!m_sceneData || !m_sceneData->m_root)
        return;
    CMetaStringVisitor visitor(L"description", L"imported_modelXform");
    m_sceneData->m_root->Accept(visitor);
    // The transform is applied just when a single node carries this description; with none or
    // several, neither node nor camera is moved. EndSceneNode leaves m_modelTransformNode empty
    // for a node with a transform of its own, and then the camera alone is moved.
    if (visitor.Results().size() == 1) {
        if (m_modelTransformNode)
            m_modelTransformNode->SetTransform(m_modelTransform);
        ViewSetupData& view = m_sceneData->m_viewSetup;
        if (view.m_hasCamera) {
            // The direction is a direction: the transform's translation does not apply to it.
            view.m_camera.SetDirection(
                CMatrix::TransformDirection(m_modelTransform, view.m_camera.Direction()));
            view.m_camera.SetEye(CMatrix::TransformPoint(m_modelTransform, view.m_camera.Eye()));
        }
    }
    if (m_importTree) {
        m_sceneData->m_extras = ModelTextToWide(ExtrasText(m_importTree));
        if (const C3DTagValueTree* quort = m_importTree->FindDeep("extras", "QUORT")) {
            for (const char* key : {"printable_area", "extra_printable_area"})
                for (const C3DTagValueTree* area = quort->FindDeep(key); area; area = area->FindDeep(key))
                    ReadPrintableArea(area);
        }
    }

    // Measured after the model transform has been set, so the centre is that of the transformed
    // scene. A box from (0, 0, 10) to (4, 2, 30) has its centre at (2, 1, 20), and the root gets a
    // translation of (-2, -1, -20) combined with the transform it had. A scene without a valid box
    // stays where it is.
    CBoundingBoxVisitor box;
    m_sceneData->m_root->Accept(box);
    if (box.Box().IsValid()) {
        CVector3 centre = box.Box().Min() + box.Box().Max();
        centre *= 0.5f;
        CSceneNode& root = *m_sceneData->m_root;
        const CMatrix current = root.HasTransform() ? root.Transform() : CMatrix::Identity();
        root.SetTransform(
            CMatrix::Multiply(CMatrix::Translation(CVector3(-centre[0], -centre[1], -centre[2])), current));
    }
}

// Joins the XML of each direct "extras" child in order. Without a converter or a factory the
// result is empty, as for a tree without extras. The buffer belongs to the sink, so its text is
// copied before the sink is destroyed.
std::string CGenericImport::ExtrasText(const C3DTagValueTree* tree) const
{
    std::string text;
    if (!tree || !m_converter || !m_factory)
        return text;
    for (const C3DTagValueTree* child = tree->FindChild("extras"); child;
         child = child->FindNextSibling("extras")) {
        C3DStringBufferSink* sink = m_factory->CreateStringBufferSink();
        if (sink && m_converter->WriteXml(sink, child)) {
            std::uint64_t length = 0;
            const char* buffer = sink->GetBuffer(&length);
            if (buffer)
                text.append(buffer, static_cast<size_t>(length));
        }
        m_factory->DestroyStringBufferSink(sink);
    }
    return text;
}

// Needs the target set by Import or BeginStream; without one no root is made and the stack stays
// as it was.
void CGenericImport::BeginImport()
{
    LogMessage("BeginImport()");
    if (!m_sceneData)
        return;
    m_sceneData->m_root = CPtr<CSceneNode>(new CSceneNode);
    m_surfaceIndex = 0;
    m_cornerIndex = 0;
    m_nodeStack.clear();
    m_namedNodes.clear();
    m_instances.Begin();
    // The root stays at the bottom of the stack for the whole stream: EndSceneNode will not pop
    // it, and EndImport expects to find it alone.
    m_nodeStack.push_back(m_sceneData->m_root);
}

// The incoming matrix is stored column by column and CMatrix takes rows, so the loop transposes
// it: an x translation at matrix[12] lands in rows[3]. A null matrix means identity.
void CGenericImport::BeginSceneNode(const char* name, const float* matrix)
{
    CMatrix transform = CMatrix::Identity();
    if (matrix) {
        float rows[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r * 4 + c] = matrix[c * 4 + r];
        transform = CMatrix(rows);
    }
    // An identity matrix gives a node without a transform, which matters later: EndSceneNode lets
    // just such a node receive the model transform.
    CPtr<CSceneNode> node(IsIdentity(transform) ? new CSceneNode : new CSceneNode(transform));
    const std::string text = name ? name : "";
    node->SetMetadata(L"name", text.c_str(), text.size() + 1);
    // emplace keeps the first node of a name, so a later node with the same name is placed in the
    // scene but cannot be instanced by it.
    m_namedNodes.emplace(ModelTextToWide(text), node);
    if (!m_nodeStack.empty() && m_nodeStack.back())
        m_nodeStack.back()->AddChild(node);
    m_nodeStack.push_back(node);
    m_instances.OpenNode();
}

// Adds a node begun earlier under the current one as well, shared and not copied. A name not seen
// so far is ignored and does not fail the import.
void CGenericImport::InstanceNode(const char* name, const C3DTagValueTree*)
{
    if (m_nodeStack.empty() || !name)
        return;
    const auto found = m_namedNodes.find(ModelTextToWide(name));
    if (found == m_namedNodes.end() || !m_nodeStack.back())
        return;
    // A sharing past the limits fails the import: the scene it would make costs every walk.
    if (!m_instances.Share(found->second.Get())) {
        // The stream goes on after a refusal, so one model may be refused many times; the log line
        // is written just while nothing has marked it malformed, and the first failure reason is
        // kept.
        if (!m_malformed)
            LogMessage("the model cannot be loaded: " + m_instances.Refusal());
        if (m_sceneData && m_sceneData->m_failureReason.empty())
            m_sceneData->m_failureReason = m_instances.Refusal();
        m_malformed = true;
        return;
    }
    m_nodeStack.back()->AddChild(found->second);
}

void CGenericImport::EndSceneNode(const C3DTagValueTree* tree)
{
    // A stream that closes more nodes than it opened leaves the root in place.
    if (m_nodeStack.size() <= 1) {
        // A surplus close with the root still there is ignored; a close with no root at all,
        // before BeginImport, is malformed.
        m_malformed = m_malformed || m_nodeStack.empty();
        return;
    }
    CPtr<CSceneNode> top = m_nodeStack.back();
    const C3DTagValueTree* description = tree ? tree->FindDeep("description") : nullptr;
    if (description && top) {
        std::string text = WideToUtf8(TreeText(description));
        // The prefix has 9 characters and is added just where it is absent: "modelXform" and
        // "imported_modelXform" both end as the latter, the text FinishScene searches for.
        if (text.compare(0, 9, "imported_") != 0)
            text = "imported_" + text;
        top->SetMetadata(L"description", text.data(), text.size());
        if (text == "imported_modelXform") {
            if (const C3DTagValueTree* xform = tree->FindDeep("modelXform")) {
                CMatrix matrix;
                if (ParseMatrixText(WideToUtf8(TreeText(xform)), matrix)) {
                    // If several nodes bring a matrix the last one read stays here, but
                    // FinishScene uses it just when one node has the description.
                    m_modelTransform = matrix;
                    if (!top->HasTransform())
                        m_modelTransformNode = top;
                }
            }
            top->RemoveMetadata(L"modelXform");
        }
    }
    // The name field receives the XML of the node's extras; the name from the file is in the
    // metadata set by BeginSceneNode.
    if (top)
        top->SetName(ModelTextToWide(ExtrasText(tree)));
    m_instances.CloseNode(top.Get());
    m_nodeStack.pop_back();
}

// The open surface is closed first because handing its triangles over needs the previous editor,
// which is replaced below.
void CGenericImport::BeginObject()
{
    CloseSurfaceLookup();
    m_surfaceIndex = 0;
    m_cornerIndex = 0;
    m_pendingGroups.clear();
    m_staged.Clear();
    m_triangleOpen = false;
    m_model = CModel();
    // Every flag is set here: workers finish triangles with them while the object arrives.
    m_editor.reset(new CModelEditor(m_model, ME_UPDATE_BOUNDS | ME_TANGENT_FRAMES | ME_DROP_DEGENERATE |
                                                 ME_LINK_TRIANGLES | ME_FLIP_V));
}

void CGenericImport::EndObject(const C3DTagValueTree* tree)
{
    if (!m_editor)
        return;
    const C3DTagValueTree* name = tree ? tree->FindChild("name") : nullptr;
    m_editor->SetName(WideToUtf8(TreeText(name)));
    m_editor->SetExtras(ExtrasText(tree));
    CloseSurfaceLookup();
    // Brings the triangles the workers made into the model. The groups and the counts below need
    // the surfaces complete, and the editor must still exist for both this and
    // CreatePendingGroups.
    m_staged.Collect(*m_editor);
    m_editor->MarkAllSurfacesModified();
    CreatePendingGroups();
    m_editor.reset();
    // A two-sided surface is drawn once a side, so it counts twice among the placed surfaces.
    std::uint64_t triangles = 0, sides = 0;
    for (std::size_t i = 0; i < m_model.NumSurfaces(); ++i) {
        triangles += m_model.Surface(i).NumTriangles();
        sides += m_model.Surface(i).Tags().Contains(L"2-sided") ? 2 : 1;
    }
    m_instances.AddObject(sides, triangles);
    if (m_nodeStack.empty()) {
        AssertionFailed("m_nodeStack.size() > 0", kSource, 903);
        m_model = CModel();
        return;
    }
    CSceneNode& top = *m_nodeStack.back();
    // A node holds one model: the first object becomes its geometry, and each further object goes
    // into a child node of its own.
    if (!top.HasGeometry())
        top.SetGeometry(m_model);
    else
        top.AddChild(CPtr<CSceneNode>(new CSceneNode(m_model)));
    m_model = CModel();
}

// Looks up the surface at m_surfaceIndex once and keeps the pointer, as this is asked for every
// triangle. It is null without an editor or before BeginSurface has added that surface. The
// pointer holds until the surface list grows or the editor goes, so CloseSurfaceLookup must come
// before either.
CSurface* CGenericImport::OpenSurface()
{
    if (!m_openSurface && m_editor && m_surfaceIndex < m_editor->NumSurfaces())
        m_openSurface = &m_editor->Surface(m_surfaceIndex);
    return m_openSurface;
}

// Hands the triangles still staged for the open surface to the workers, without one that was begun
// but not ended. An open surface implies an editor, so m_editor needs no check.
void CGenericImport::CloseSurfaceLookup()
{
    if (m_openSurface) {
        if (m_triangleOpen)
            m_staged.DropTriangle();
        m_staged.HandOver(m_surfaceIndex, *m_editor);
    }
    m_openSurface = nullptr;
    m_triangleOpen = false;
}

// Null until the triangle's first position index has arrived. A corner's index therefore has to
// come before its normal and texture coordinates, which are otherwise ignored.
CStagedTriangles::CCorner* CGenericImport::OpenCorner()
{
    if (!m_triangleOpen || m_cornerIndex < 0)
        return nullptr;
    return &m_staged.Corner(m_cornerIndex);
}

void CGenericImport::BeginSurface()
{
    if (!m_editor)
        return;
    // Adding a surface may move the list: the pointer to the open one goes first.
    CloseSurfaceLookup();
    m_editor->AddSurface(CSurface(), 0);
}

void CGenericImport::TexCoordSetName(unsigned set, const char* name, unsigned)
{
    if (CSurface* surface = OpenSurface())
        surface->SetTexCoordSetName(set, name ? name : "");
}

// The index passed in is not used: positions are numbered in order of arrival. Both lists below
// grow together, so a number means the same vertex in each.
void CGenericImport::Position(std::uint32_t, const float* xyz)
{
    if (!m_editor || !xyz)
        return;
    // Into the model as they come (its list may move while it grows), and into a list that
    // never moves for the workers finishing triangles meanwhile.
    const CVector3 v(xyz[0], xyz[1], xyz[2]);
    m_editor->AddVertices(&v, 1);
    m_staged.AddPosition(v);
}

void CGenericImport::BeginTriangle()
{
    // A triangle begun and never ended never reaches the model.
    if (m_triangleOpen) {
        m_staged.DropTriangle();
        m_triangleOpen = false;
    }
    // No corner yet; each position index moves this on, so a complete triangle ends at 2. It
    // counts even when no surface is open, which lets EndTriangle check the stream regardless.
    m_cornerIndex = -1;
    m_cornerBad = false;
    if (OpenSurface()) {
        m_staged.BeginTriangle();
        m_triangleOpen = true;
    }
}

// Opens the next corner. A fourth corner marks the stream malformed and leaves the first three as
// they are. An index must name a position already delivered: after 8 positions, 0 to 7 are valid
// and 8 is not.
void CGenericImport::TriangleVertexPositionIndex(std::uint32_t index)
{
    if (m_cornerIndex >= 2) {
        m_malformed = true;
        return;
    }
    ++m_cornerIndex;
    if (!m_editor || index >= m_staged.Positions()) {
        m_cornerBad = true;
        m_malformed = true;
    }
    if (CStagedTriangles::CCorner* corner = OpenCorner())
        corner->position = index;
}

void CGenericImport::TriangleVertexNormal(const float* xyz)
{
    CStagedTriangles::CCorner* corner = OpenCorner();
    if (corner && xyz)
        corner->normal = CVector3(xyz[0], xyz[1], xyz[2]);
}

// Uses the first two of the four values; sets from kMaxTexCoordSets up are ignored without failing
// the import.
void CGenericImport::TriangleVertexTexCoord(const float* stpq, unsigned set)
{
    if (!OpenCorner() || !stpq || set >= kMaxTexCoordSets)
        return;
    m_staged.SetTexCoord(m_cornerIndex, set, CVector2(stpq[0], stpq[1]));
}

// A surface of 70000 triangles is handed over after 32768 and again after 65536, and
// CloseSurfaceLookup hands over the last 4464.
void CGenericImport::EndTriangle(const C3DTagValueTree*)
{
    // A triangle naming a position the object has not delivered never reaches the model.
    if (m_triangleOpen && (m_cornerIndex != 2 || m_cornerBad))
        m_staged.DropTriangle();
    // A large surface goes to the workers in parts, so its triangles are made while it still
    // arrives rather than on one worker after it has ended.
    if (m_triangleOpen && m_staged.Collected() >= kTrianglesPerHandOver)
        m_staged.HandOver(m_surfaceIndex, *m_editor);
    m_triangleOpen = false;
    if (m_cornerIndex != 2)
        m_malformed = true;
    m_cornerIndex = -1;
}

// The first definition of a name stands, for the clone and for the shader. The key is the same
// wide text that EndSurface puts in the tags, which is how AssignShaders finds it.
void CGenericImport::DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree*)
{
    if (!material)
        return;
    const char* raw = material->GetName();
    const std::string name = raw && *raw ? raw : ShaderMaker::UnnamedMaterial();
    const std::wstring key = ModelTextToWide(name);
    if (m_materials.find(key) == m_materials.end() && m_factory)
        m_materials[key] = material->Clone();
    if (m_shaders.find(key) == m_shaders.end()) {
        CPtr<CShader> shader = m_resolver ? m_resolver->Resolve(material, m_imagePool) : CPtr<CShader>();
        if (shader)
            shader->SetString("name", name);
        // An empty shader is stored as well, so a material that did not resolve is not tried
        // again.
        m_shaders[key] = shader;
    }
}

void CGenericImport::EndImport(const C3DTagValueTree* tree)
{
    LogMessage("EndImport() - top");
    if (m_nodeStack.size() != 1)
        AssertionFailed("m_nodeStack.size() == 1", kSource, 649);
    // FinishScene reads the tree after the importer has returned, so a deep copy is kept until
    // ReleaseFactoryObjects.
    if (tree && m_factory)
        m_importTree = tree->CloneDeep(true);
    // Has to come before the root is popped and m_shaders is cleared, as it starts from the one
    // and looks names up in the other.
    AssignShaders();
    if (m_sceneData && tree) {
        ReadLightingEnvironment(tree);
        ReadTransparencyMode(tree);
        ReadReflectionAndView(tree);
    }
    if (!m_nodeStack.empty())
        m_nodeStack.pop_back();
    m_shaders.clear();
    LogMessage("EndImport() - bottom");
}

// Runs once the stream is complete, so a material may be defined after the surfaces that name it.
void CGenericImport::AssignShaders()
{
    if (m_nodeStack.empty() || !m_nodeStack.front())
        return;
    CModelGatherVisitor gather;
    m_nodeStack.front()->Accept(gather);
    const CPtr<CShader> fallback = m_resolver ? m_resolver->DefaultShader() : CPtr<CShader>();
    for (const auto& entry : *gather.Models()) {
        CModelEditor editor(entry.first, 0);
        for (size_t i = 0; i < editor.NumSurfaces(); ++i) {
            CSurface& surface = editor.SurfaceSettings(i);
            std::wstring front, back;
            // Reads back the names EndSurface stored: "mat=Steel" gives the front name "Steel",
            // "backMat=Wood" the back name "Wood".
            for (const std::wstring& tag : surface.Tags()) {
                if (tag.compare(0, 4, L"mat=") == 0)
                    front = tag.substr(4);
                else if (tag.compare(0, 8, L"backMat=") == 0)
                    back = tag.substr(8);
            }
            const bool twoSided = surface.Tags().Contains(L"2-sided");
            bool backFound = false;
            if (!back.empty()) {
                const auto it = m_shaders.find(back);
                if (it != m_shaders.end()) {
                    surface.SetBackShader(it->second);
                    backFound = true;
                }
            }
            const auto it = front.empty() ? m_shaders.end() : m_shaders.find(front);
            // A front shader also serves the back of a two-sided surface whose own back material
            // is missing or unknown. The resolver's default is used just when neither name was
            // found.
            if (it != m_shaders.end()) {
                surface.SetFrontShader(it->second);
                if (!backFound && twoSided)
                    surface.SetBackShader(it->second);
            } else if (!backFound) {
                surface.SetFrontShader(fallback);
                if (twoSided)
                    surface.SetBackShader(fallback);
            }
        }
    }
}

// Turns the end-of-surface data into tags for AssignShaders and later users, then records the
// coincident group. Without an open surface nothing is stored and the index does not move.
void CGenericImport::EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                                const char* backMaterial, const C3DTagValueTree* tree)
{
    CSurface* surface = OpenSurface();
    if (!surface)
        return;
    const C3DTagValueTree* name = tree ? tree->FindChild("name") : nullptr;
    surface->SetName(WideToUtf8(TreeText(name)));
    CTagSet& tags = surface->Tags();
    tags.AddTag(L"mat=" + (frontMaterial ? ModelTextToWide(frontMaterial) : std::wstring(L"defaultMat")));
    if (backMaterial)
        tags.AddTag(L"backMat=" + ModelTextToWide(backMaterial));
    const bool printed = TreeBool(tree, "printed");
    bool printedFront = TreeBool(tree, "printed_front");
    const bool printedBack = TreeBool(tree, "printed_back");
    // Printed without a side named means printed on the front.
    if (printed && !printedFront && !printedBack)
        printedFront = true;
    if (printedFront)
        tags.AddTag(L"front");
    // Two-sided surfaces get a tag for each printed side, or both "front" and "back" when no side
    // is printed. A one-sided surface gets a single side, and front wins if both are marked.
    if (twoSided) {
        tags.AddTag(L"2-sided");
        if (printed || reverseBackTextures)
            tags.AddTag(L"reverse-back-textures");
        if (printedBack)
            tags.AddTag(L"back");
        if (!printedFront && !printedBack) {
            tags.AddTag(L"front");
            tags.AddTag(L"back");
        }
    } else {
        tags.AddTag(L"1-sided");
        tags.AddTag(printedFront ? L"front" : printedBack ? L"back" : L"front");
    }
    if (printed) {
        tags.AddTag(L"printed");
        if (const C3DTagValueTree* area = tree ? tree->FindChild("print_area_id") : nullptr) {
            const std::wstring id = TreeText(area);
            tags.AddTag(EscapeTag(L"print_area_id=" + id));
            // The first area id met becomes the main one. With surfaces of areas A, B and A in
            // turn, just the second is tagged "extra_printed".
            if (m_mainPrintAreaId.empty())
                m_mainPrintAreaId = id;
            if (id != m_mainPrintAreaId)
                tags.AddTag(L"extra_printed");
        }
    }
    const C3DTagValueTree* holder = nullptr;
    if (tree) {
        // The group settings are looked for in the most specific place first: the group's own
        // extras, then the general QUORT extras, then the surface's tree itself.
        holder = tree->FindDeep("extras", "QUORT_COINCIDENT_GROUP");
        if (!holder)
            holder = tree->FindDeep("extras", "QUORT");
        if (!holder)
            holder = tree;
    }
    const C3DTagValueTree* group = holder ? holder->FindChild("coincidentGroup") : nullptr;
    if (holder && !group)
        group = holder->FindChild("gluegroupid");
    if (group && group->GetValue()) {
        const std::int32_t number = group->GetValue()->GetInt32();
        surface->SetCoincidentGroup(number);
        const C3DTagValueTree* priority = holder->FindChild("coincidentPriority");
        if (!priority)
            priority = holder->FindDeep("priority");
        if (priority && priority->GetValue())
            surface->SetCoincidentPriority(priority->GetValue()->GetFloat());
        CTagSet groupTags;
        if (const C3DTagValueTree* list = holder->FindChild("coincidentGroupTags"))
            for (const C3DTagValueTree* tag = list->FindChild("tag"); tag; tag = tag->FindNextSibling("tag"))
                groupTags.AddTag(TreeText(tag));
        // Surfaces are gathered by group number until EndObject: if surfaces 0 and 3 both name
        // group 7, one group of {0, 3} is made, with the tags of both. BeginObject clears the map,
        // so equal numbers in different objects stay separate groups.
        PendingGroup& pending = m_pendingGroups[number];
        pending.surfaces.push_back(m_surfaceIndex);
        for (const std::wstring& tag : groupTags)
            pending.tags.AddTag(tag);
    }
    surface->SetExtras(ExtrasText(tree));
    // Handing over uses m_surfaceIndex, so the surface is closed before the index moves on.
    CloseSurfaceLookup();
    ++m_surfaceIndex;
}

// Needs the editor and the indices of the object just ended, so EndObject calls it before letting
// the editor go.
void CGenericImport::CreatePendingGroups()
{
    for (const auto& entry : m_pendingGroups) {
        CCoincidentGroup& group = m_editor->AddCoincidentGroup(entry.second.surfaces);
        for (const std::wstring& tag : entry.second.tags)
            group.AddTag(WideToUtf8(tag));
    }
    m_pendingGroups.clear();
}

// Text that Utf8ToWide refuses by throwing is read as one character per byte, so a model with old
// single-byte names still loads: a lone byte 0xE9 becomes U+00E9.
std::wstring ModelTextToWide(const std::string& text)
{
    try {
        return Utf8ToWide(text);
    } catch (const std::exception&) {
        std::wstring latin;
        // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and
        // widen to a wrong character.
        for (unsigned char c : text)
            latin.push_back(static_cast<wchar_t>(c));
        return latin;
    }
}

}  // namespace OrvalisSDK
