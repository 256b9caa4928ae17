/*
 * Runs one COLLADA import from the request to its result code. ImportDocument makes a private
 * folder, unpacks any package on the path into it, loads the document, works out one matrix for
 * units and axes, and sends materials and the scene to the receiver between BeginImport and
 * EndImport. The unpacking methods list the files and folders they make in two members, and
 * CleanUp removes what is listed there. Unpacking has to precede loading, since it yields the path
 * to load, and the containment folder has to be set before Contained can judge a name.
 */
#include "threedio/collada/CColladaPimpl.h"

#include "core/memory/CLoadAllowance.h"
#include "threedio/collada/C3DSubProgressDispatcher.h"
#include "threedio/collada/ColladaTreeText.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/events/C3DProgressDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/PathUtilities.h"
#include "threedio/io/ZipPackage.h"
#include "threedio/values/C3DTagValueTree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>

namespace OrvalisSDK {

namespace {
const char kOwnExporter[] = "Pellomar Collada Exporter";
const int kMaxPackageDepth = 8;
const float kHalfPi = 1.57079637f;  // the float nearest to pi/2

// The last dot of the whole text decides, so "/a.b/c" gives "b/c". That is harmless when a full
// path is passed, since a result with a slash equals no single segment's extension.
std::string LowerExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// Column 1 holds the image of y, (0, cos a, sin a): a quarter turn takes y to z, and a negative
// one takes z back to y.
CColladaMatrix RotationX(float a)
{
    CColladaMatrix m;
    m.At(1, 1) = std::cos(a);
    m.At(2, 1) = std::sin(a);
    m.At(1, 2) = -std::sin(a);
    m.At(2, 2) = std::cos(a);
    return m;
}

// Column 0 holds the image of x, (cos a, sin a, 0): a quarter turn takes x to y, and a negative
// one takes y back to x.
CColladaMatrix RotationZ(float a)
{
    CColladaMatrix m;
    m.At(0, 0) = std::cos(a);
    m.At(1, 0) = std::sin(a);
    m.At(0, 1) = -std::sin(a);
    m.At(1, 1) = std::cos(a);
    return m;
}
}  // namespace

// Compares symbol, then material, then inputs, the same three fields operator== tests. The two
// must stay in step, so that records neither of which sorts before the other are also equal.
bool ColladaBindingRecord::operator<(const ColladaBindingRecord& other) const
{
    if (symbol != other.symbol) {
        return symbol < other.symbol;
    }
    if (materialId != other.materialId) {
        return materialId < other.materialId;
    }
    return inputs < other.inputs;
}

bool ColladaBindingRecord::operator==(const ColladaBindingRecord& other) const
{
    return symbol == other.symbol && materialId == other.materialId && inputs == other.inputs;
}

CColladaPimpl::CColladaPimpl(const ColladaImportRequest& request, C3DImportFactory* factory,
                             C3DDataDispatcher* dispatcher, C3DImagePool* pool,
                             C3DProgressDispatcher* progress)
    : m_request(request), m_factory(factory), m_dispatcher(dispatcher), m_pool(pool), m_progress(progress)
{
    // The factory is used at once, so it must not be null, and it must outlive the driver because
    // the destructor hands the tree back to it.
    m_endTree = m_factory->CreateTagValueTree();
}

CColladaPimpl::~CColladaPimpl()
{
    m_factory->DestroyTagValueTree(m_endTree);
}

void CColladaPimpl::Progress(float done, float total)
{
    if (m_progress != nullptr) {
        m_progress->Progress(done, total);
    }
}

int CColladaPimpl::ImportDocument()
{
    int result = C3DImportResult::IMPORT_OK;
    // Kept outside the handlers so that the clean-up can run between catching an exception and
    // rethrowing it.
    std::exception_ptr failure;
    m_emittedIds.clear();
    m_emittedGeometries.clear();
    try {
        // A private folder per import (mode 0700, unique name): nothing another import or
        // process does can reach into it, and removing it removes only this import's files.
        m_workingFolder = MakePrivateTempFolder(m_request.tempFolder, "quort_");
        if (m_workingFolder.empty()) {
            return C3DImportResult::IMPORT_MALFORMED;
        }
        // Listed before any package folder, so the reverse walk in CleanUp reaches it last, when
        // the folders inside it have been dealt with.
        m_createdFolders.push_back(m_workingFolder);
        Progress(0, 100);
        std::string documentPath;
        if (!UnpackArchivePath(m_request.path, documentPath, 0)) {
            // The unpacking methods set a more exact reason where they have one; this general text
            // only fills the gap.
            if (m_failureReason.empty()) {
                m_failureReason = "the package could not be unpacked";
            }
            CleanUp();
            return C3DImportResult::IMPORT_TEMP_FOLDER;
        }
        Progress(10, 100);
        // The "startNode" option wins over a node named after '#' in the path.
        m_startNode = m_request.startNode.empty() ? m_request.fragment : m_request.startNode;
        const std::string& startNode = m_startNode;
        const bool loaded = m_document.Load(documentPath);
        // Every file the document names must lie in the top-level model's folder or its unpacked package.
        m_containment = !m_request.containmentFolder.empty() ? m_request.containmentFolder
                        : !m_packageFolder.empty()           ? CColladaUri::Absolute(m_packageFolder)
                                                             : m_document.Folder();
        Progress(20, 100);
        if (!loaded) {
            CleanUp();
            if (m_document.RanOutOfMemory()) {
                return C3DImportResult::IMPORT_OUT_OF_MEMORY;
            }
            // A bound of the reader that names its line says why in words of its own.
            if (m_document.ErrorLine() > 0) {
                m_failureReason = m_document.Error();
                m_failureLine = m_document.ErrorLine();
            }
            return C3DImportResult::IMPORT_MALFORMED;
        }
        const ColladaAsset& asset = m_document.Asset();
        m_ownExporter = false;
        for (const std::string& tool : asset.authoringTools) {
            const size_t length = sizeof(kOwnExporter) - 1;
            // Matches the start of the tool's name without regard to case, so a version after the
            // name does no harm. The size test comes first because std::equal would otherwise read
            // past the end of a shorter name.
            if (tool.size() >= length &&
                std::equal(tool.begin(), tool.begin() + length, kOwnExporter, [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                m_ownExporter = true;
            }
        }
        // A unit of 0, below 0 or not a number would flatten or mirror the model: treated as absent.
        m_unitInMetres = asset.hasUnit && std::isfinite(asset.unitInMetres) && asset.unitInMetres > 0.0
                             ? asset.unitInMetres
                             : 1.0;
        const double up[3] = {asset.hasUpAxis ? asset.up[0] : 0.0, asset.hasUpAxis ? asset.up[1] : 1.0,
                              asset.hasUpAxis ? asset.up[2] : 0.0};
        // An axis counts as x or z when that component exceeds 0.99 in size; everything else,
        // including a document that names no axis, is taken as y-up.
        m_upFound = std::fabs(up[0]) > 0.99 ? 'x' : std::fabs(up[2]) > 0.99 ? 'z' : 'y';
        float wanted = m_request.unitScaleWantedInMM;
        if (!std::isfinite(wanted) || wanted <= 0.0f) {
            wanted = 1.0f;
        }
        // Metres per unit times 1000 gives millimetres per unit. A document in inches (0.0254)
        // with 1 mm wanted gets a factor of 25.4, and with 10 mm wanted 2.54.
        const double s = m_unitInMetres * 1000.0 / wanted;
        const CColladaMatrix scale = CColladaMatrix::Scaling(s, s, s);
        // Axes are converted by way of y-up: toY turns the document's up axis onto y, and fromY
        // turns y onto the wanted one. A z-up document wanted z-up gets two opposite quarter turns
        // that cancel out.
        const CColladaMatrix toY = m_upFound == 'x'   ? RotationZ(kHalfPi)
                                   : m_upFound == 'z' ? RotationX(-kHalfPi)
                                                      : CColladaMatrix();
        const char want = m_request.upAxisWanted;
        const CColladaMatrix fromY = (want == 'x' || want == 'X')   ? RotationZ(-kHalfPi)
                                     : (want == 'z' || want == 'Z') ? RotationX(kHalfPi)
                                                                    : CColladaMatrix();
        // The rightmost factor acts first: scale, then the turn to y-up, then the turn to the
        // wanted axis, and last the caller's transform, which therefore works in the wanted units
        // and axes.
        const CColladaMatrix importMatrix = m_request.globalTransform * fromY * toY * scale;

        m_dispatcher->BeginImport();
        if (m_document.HasMaterialLibrary()) {
            // Materials take the range from 20 to 70 percent, and the scene walk below continues
            // from 70 to 95.
            C3DSubProgressDispatcher materialProgress(m_progress, 20, 100, 50, 100);
            ImportMaterials(m_progress != nullptr ? &materialProgress : nullptr);
        }
        SetTreeText(m_endTree->AddNewChild(), "type", "EndImport");
        const ColladaNode* root = m_document.VisualSceneRoot();
        // Areas are read from the scene's root even when the import starts at a deeper node, and
        // before the walk, so that FindPrintArea has the full list by then.
        ReadPrintableAreas(m_endTree, root);
        const ColladaNode* start = root;
        if (!startNode.empty()) {
            start = m_document.FindNode(startNode);
            if (start == nullptr) {
                // The stream still ends with EndImport, so receivers see a balanced grammar.
                m_dispatcher->EndImport(m_endTree);
                CleanUp();
                return C3DImportResult::IMPORT_INVALID_REQUEST;
            }
        }
        // Surfaces are counted only when someone listens to progress, as the count serves as the
        // total for the walk's share.
        if (m_progress != nullptr) {
            uint64_t visits = 0;
            m_surfaceTotal = CountSurfaces(start, 0, visits);
            m_walkProgress = std::make_unique<C3DSubProgressDispatcher>(m_progress, 70, 100, 25, 100);
        }
        // The start is null here only when no start node was asked for and the document has no
        // scene root. The scale is positive and the turns keep handedness, so a negative
        // determinant comes from the caller's globalTransform.
        result = start == nullptr ? int(C3DImportResult::IMPORT_MALFORMED)
                                  : ImportSceneNode(start, importMatrix, importMatrix.Determinant() < 0.0, 0);
        m_dispatcher->EndImport(m_endTree);
        // A package a referenced document lies in may have been stopped by the load's allowance:
        // that reference alone failed, but the limit is the whole load's.
        if (result == C3DImportResult::IMPORT_OK && UnpackRefused()) {
            // UnpackRefused returns true only when there is a current allowance, so the pointer
            // can be used without a test.
            m_failureReason = CLoadAllowance::Current()->Refusal();
            result = C3DImportResult::IMPORT_TEMP_FOLDER;
        }
    } catch (const std::bad_alloc&) {
        failure = std::current_exception();
        result = C3DImportResult::IMPORT_OUT_OF_MEMORY;
    } catch (...) {
        failure = std::current_exception();
        result = C3DImportResult::IMPORT_MALFORMED;
    }
    // Whatever the receiver or the reader threw, the unpacked files still go.
    m_walkProgress.reset();
    CleanUp();
    // Open references mark a nested import. The top-level one has none and reports the failure
    // through its result code instead.
    if (failure && !m_request.openReferences.empty()) {
        std::rethrow_exception(failure);
    }
    return result;
}

bool CColladaPimpl::UnpackRefused()
{
    const CLoadAllowance* allowance = CLoadAllowance::Current();
    // Without a current allowance nothing can have been refused.
    return allowance != nullptr && allowance->Refused(CLoadAllowance::Kind::unpack);
}

// Files go before folders, and folders in reverse order of creation, so an inner folder goes
// before the one that holds it. The lists are emptied afterwards, so a second call has nothing
// left to remove.
void CColladaPimpl::CleanUp()
{
    Progress(95, 100);
    for (const std::string& file : m_unpackedFiles) {
        RemoveFile(file);
    }
    for (auto folder = m_createdFolders.rbegin(); folder != m_createdFolders.rend(); ++folder) {
        RemoveFolder(*folder);
    }
    m_unpackedFiles.clear();
    m_createdFolders.clear();
    Progress(100, 100);
}

// Walks the path segment by segment and swaps each package for the folder it was unpacked into.
// "/m/pack.zae/car.dae" builds "/m/", unpacks "/m/pack.zae" into "pack_zae" in the working folder,
// and ends as that folder plus "/car.dae". When the package is the last segment, its root document
// is resolved by a recursive call, as that may be a package too.
bool CColladaPimpl::UnpackArchivePath(const std::string& path, std::string& outPath, int depth)
{
    if (depth > kMaxPackageDepth) {
        m_failureReason = "the package could not be unpacked: packages nest too deep";
        return false;
    }
    const std::string normalised = CollapsePathString(path);
    // The extension that marks a package is the one of the document the import was asked for,
    // also inside it: the root document a package names is no package for being a ".dae".
    const std::string ownExtension = LowerExtension(CollapsePathString(m_request.path));
    std::vector<std::string> segments;
    size_t start = 0;
    while (true) {
        const size_t end = normalised.find_first_of("/\\", start);
        // A leading slash gives an empty first segment, which puts the slash back at the front of
        // the rebuilt path.
        segments.push_back(
            normalised.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    std::string built;
    for (size_t i = 0; i < segments.size(); ++i) {
        const std::string& segment = segments[i];
        const bool last = i + 1 == segments.size();
        const std::string extension = LowerExtension(segment);
        // Besides ".zae", the document's own extension marks a package when the caller states the
        // format as "zae": "pack.tmp" is then unpacked like "pack.zae".
        const bool package =
            !segment.empty() &&
            (extension == "zae" || (m_request.formatExtension == "zae" && extension == ownExtension &&
                                    !ownExtension.empty() && segment.find('.') != std::string::npos));
        if (!package) {
            built += segment;
            if (!last) {
                built += "/";
            }
            continue;
        }
        std::string folderName = segment;
        // With its last dot replaced, "pack.zae" becomes "pack_zae", which no longer has a package
        // extension. Otherwise the recursive call, whose path runs through this folder, would take
        // the folder for a package.
        folderName[folderName.rfind('.')] = '_';
        const std::string folder = m_workingFolder + "/" + folderName;
        if (!MakeFolder(folder)) {
            m_failureReason = "the package could not be unpacked: no folder could be made for it";
            return false;
        }
        m_createdFolders.push_back(folder);
        std::string root;
        if (!ResolveArchiveRoot(built + segment, folder, root)) {
            return false;
        }
        // Set once, so with nested packages it remains the outermost one, and documents in inner
        // packages may refer to files anywhere in it.
        if (m_packageFolder.empty()) {
            m_packageFolder = folder;
        }
        // A package found further along is unpacked inside this folder, which keeps everything
        // below the private one.
        m_workingFolder = folder;
        built = folder + "/";
        if (last) {
            return UnpackArchivePath(root, outPath, depth + 1);
        }
    }
    // Trailing slashes are dropped, but a path that is just "/" keeps its own.
    while (built.size() > 1 && built.back() == '/') {
        built.pop_back();
    }
    outPath = built;
    return true;
}

bool CColladaPimpl::ResolveArchiveRoot(const std::string& package, const std::string& folder,
                                       std::string& outPath)
{
    std::vector<std::string> written, created;
    std::string why;
    const bool extracted = ExtractZipToFolder(package, folder, written, created, GetZipExtractLimits(), &why);
    // The lists are taken over before the result is looked at, so files from an extraction that
    // stopped halfway are removed by CleanUp as well.
    m_unpackedFiles.insert(m_unpackedFiles.end(), written.begin(), written.end());
    m_createdFolders.insert(m_createdFolders.end(), created.begin(), created.end());
    if (!extracted) {
        m_failureReason = "the package could not be unpacked: " + why;
        return false;
    }
    std::string manifest, root;
    if (!FindManifest(written, manifest)) {
        // Packages written without a manifest still open when their top folder holds the document
        // named like the package itself (pack.zae holding pack.dae).
        const size_t slash = package.find_last_of("/\\");
        std::string base = slash == std::string::npos ? package : package.substr(slash + 1);
        base = base.substr(0, base.rfind('.'));
        const std::string candidate = folder + "/" + base + ".dae";
        // The candidate is looked up among the files just extracted, so the name must match
        // exactly, including case.
        if (std::find(written.begin(), written.end(), candidate) == written.end()) {
            m_failureReason = "the package has no manifest";
            return false;
        }
        outPath = candidate;
        return true;
    }
    if (!ReadPackageRoot(manifest, root) || root.empty()) {
        m_failureReason = "the package's manifest names no root document";
        return false;
    }
    std::string manifestFolder = manifest;
    // The manifest's root name is relative to the manifest's own folder, while the bound it must
    // stay within is the whole package folder.
    FolderOfPath(manifestFolder);
    // The root document must lie inside the unpacked package: absolute names and escapes are refused.
    if (!ResolveContainedPath(folder, manifestFolder, root.c_str(), outPath)) {
        m_failureReason = "the package could not be unpacked: its root document lies outside the package";
        return false;
    }
    return true;
}

bool CColladaPimpl::Contained(const std::string& written, std::string& resolved) const
{
    // Names are relative to the document's folder but bounded by the containment folder, which can
    // be wider: a referenced document in a subfolder may name files elsewhere in the top-level
    // model's folder.
    return ResolveContainedPath(m_containment, m_document.Folder(), written.c_str(), resolved);
}

}  // namespace OrvalisSDK
