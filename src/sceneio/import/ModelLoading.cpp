/*
 * Loads a list of model files into one centred scene and puts into words what went wrong on the
 * way. ImportModels runs each path through a factory that RegisterModelImporters must have filled
 * first, and checks the outcome for triangles and a finite extent. It then either records a
 * failure and goes on, or adds the file's root to a common group and merges its settings.
 * CenterModel wraps that group at the end. The text functions supply the reasons and warnings.
 */
#include "sceneio/import/ModelLoading.h"

#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/import/ModelText.h"
#include "sceneio/materials/CImageLimits.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>

#include "core/memory/CLoadAllowance.h"
#include "core/system/SystemInformation.h"
#include "core/text/Strings.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/graph/CMetaStringVisitor.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/SceneImportData.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

namespace OrvalisSDK {

namespace {

// Compares exactly, without a tolerance; a matrix holding a NaN differs even from itself.
bool SameMatrix(const CMatrix& a, const CMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// An empty root counts as holding none, which lets ImportModels call DrawnExtentFinite after this
// check without testing the pointer again.
bool HoldsTriangles(const CPtr<CSceneNode>& root)
{
    if (!root)
        return false;
    CModelGatherVisitor gather;
    root->Accept(gather);
    for (const auto& entry : *gather.Models())
        for (std::size_t s = 0; s < entry.first.NumSurfaces(); ++s)
            if (entry.first.Surface(s).NumTriangles() > 0)
                return true;
    return false;
}

// The extent of what the triangles draw is finite: a coordinate past the float range would
// put the camera at infinity and draw nothing.
bool DrawnExtentFinite(const CPtr<CSceneNode>& root)
{
    CBoundingSphereVisitor bounds;
    root->Accept(bounds);
    const CSphere& sphere = bounds.Sphere();
    const CVector3& c = sphere.Centre();
    return std::isfinite(sphere.Radius()) && std::isfinite(c[0]) && std::isfinite(c[1]) &&
           std::isfinite(c[2]);
}

}  // namespace

std::string ModelLoadFailureText(const ModelLoadFailure& failure)
{
    std::string text = failure.reason.empty() ? SceneImportResultText(failure.result) : failure.reason;
    if (failure.line > 0)
        text += " (line " + std::to_string(failure.line) + ")";
    return text;
}

std::string UnopenableFileText(const std::string& path)
{
    // The error_code overloads report trouble without throwing; when no absolute path can be made,
    // the path is named as the user gave it.
    std::error_code error;
    std::filesystem::path tried = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        tried = std::filesystem::path(path);
    tried = tried.lexically_normal();
    if (std::filesystem::exists(tried, error))
        return "the file " + tried.string() + " exists but cannot be opened";
    // The first folder on the way that is missing points at the wrong part of the path.
    std::filesystem::path missing;
    // Climbs from the file's folder and overwrites missing at each step, so the topmost missing
    // folder remains: for /a/b/c/m.obj with only /a present, it ends as /a/b.
    for (std::filesystem::path folder = tried.parent_path();
         !folder.empty() && folder != folder.root_path() && !std::filesystem::exists(folder, error);
         folder = folder.parent_path())
        missing = folder;
    return "there is no file " + tried.string() +
           (missing.empty() ? "" : " (no folder " + missing.string() + ")");
}

// Code 1 has no text of its own and falls to the default, so ImportModels sets a reason along with
// it.
const char* SceneImportResultText(std::int32_t result)
{
    switch (result) {
    case 0: return "loaded";
    case 2: return "the file does not exist or cannot be opened";
    case 3: return "the file's content is malformed";
    case 4: return "the file asks for something the importer cannot do";
    case 6: return "the import layer is not available";
    case 7: return "no importer reads files with this extension";
    case 10: return "the import layer has an unexpected interface version";
    case 11: return "no usable temporary folder";
    default: return "the import failed";
    }
}

std::string OutOfMemoryReason(const char* what)
{
    // Building the text allocates and may fail in its turn. The empty string returned then makes
    // ImportModels fall back to the text of the code.
    try {
        return std::string(what) + " ran out of memory after " + std::to_string(PeakResidentMB()) + " MB";
    } catch (...) {
        return std::string();
    }
}

void RegisterModelImporters(CSceneImporterFactory& factory, const CPtr<ImageImporter>& images,
                            const CPtr<VEImagePoolCanvas>& poolCanvas,
                            const CPtr<CProgressReporter>& progress)
{
    std::vector<std::wstring> extensions;
    CGenericImport::ListImportExtensions(&extensions);
    for (const std::wstring& extension : extensions)
        factory.Register(extension, [images, poolCanvas, progress] {
            return CPtr<CSceneImporter>(new CGenericImport(images.Get(), poolCanvas, progress));
        });
}

void ImportModels(CPtr<CSceneNode>& result, bool& ok, float& width, float& height, ViewSetupData& view,
                  TranspSettingsData& transparency, const CSceneImporterFactory& factory,
                  CMaterialResolver* resolver, const std::vector<std::string>& paths,
                  std::vector<ModelLoadFailure>* failures, std::vector<std::string>* warnings)
{
    // The outputs are reset before the first file, so nothing the caller left in them survives; a
    // size of 1 x 1 stays when no loaded file has a printable area.
    ok = true;
    width = height = 1.0f;
    view = ViewSetupData();
    transparency = TranspSettingsData();
    CPtr<CSceneNode> group(new CSceneNode);
    SceneImportData record;
    CMatrix modelTransform = CMatrix::Identity();
    // One allowance for the whole load: every file it names and every package it opens.
    CLoadAllowance allowance;
    const CLoadAllowance::Scope scope(&allowance);
    for (const std::string& path : paths) {
        std::int32_t code = 0, line = 0;
        std::string reason;
        std::error_code error;
        // The record is reused from file to file; without this, a reason left by one file could be
        // told for the next.
        record.m_failureReason.clear();
        try {
            // A missing path is neither a folder nor a regular file, so it goes on to the
            // importer. file_size gives the largest value on an error, never 0, so a file whose
            // size cannot be read is not called empty.
            if (std::filesystem::is_directory(std::filesystem::path(path), error)) {
                code = 2;
                reason = "it is a folder, not a model file";
            } else if (std::filesystem::is_regular_file(std::filesystem::path(path), error) &&
                       std::filesystem::file_size(std::filesystem::path(path), error) == 0) {
                // Said in the words of a file without geometry: an importer would call it malformed.
                code = 1;
                reason = "the file is empty";
            } else {
                // No progress is passed here: the importers got theirs when RegisterModelImporters
                // set them up.
                factory.Import(code, ModelTextToWide(path), record, resolver, CPtr<CProgressReporter>(),
                               &line, &reason);
                // The reason is looked for from the most specific source down: the one Import
                // gave, the record's, the path check for code 2, and the text of the code when the
                // failure is stored.
                if (reason.empty())
                    reason = record.m_failureReason;
                if (code == 2 && reason.empty())
                    reason = UnopenableFileText(path);
                // An import that succeeded can still become a failure here. The triangle test must
                // come first, as it also catches an empty root, which the extent test would
                // dereference.
                if (code == 0 && !HoldsTriangles(record.m_root)) {
                    code = 1;
                    reason = "the file holds no geometry";
                } else if (code == 0 && !DrawnExtentFinite(record.m_root)) {
                    code = 3;
                    reason = "a face uses a coordinate too large to draw or not a finite number";
                }
            }
        } catch (const std::bad_alloc&) {
            // What the file made goes first, so the line can be written.
            record = SceneImportData();
            code = 1;
            line = 0;
            reason = OutOfMemoryReason();
        }
        if (code != 0) {
            ok = false;
            // A step stopped by the allowance may fail with words of its own that hide the limit.
            if (allowance.Refused() && reason.find("safety limit") == std::string::npos)
                reason = allowance.Refusal();
            if (failures)
                failures->push_back(
                    {path, code, line, reason.empty() ? SceneImportResultText(code) : reason});
            // Skips the merging below, so a failed file adds neither nodes nor settings.
            continue;
        }
        if (warnings)
            AppendUnreadFileWarnings(path, record.m_unusableImages, *warnings);
        if (record.m_root) {
            // Finds the nodes whose description marks them as carrying the model transform. It is
            // taken only when the file has exactly one such node and the transform is still the
            // identity, so an identity from an earlier file leaves the place open for a later one.
            CMetaStringVisitor visitor(L"description", L"imported_modelXform");
            record.m_root->Accept(visitor);
            if (visitor.Results().size() == 1 && SameMatrix(modelTransform, CMatrix::Identity()))
                modelTransform = visitor.Results()[0]->Transform();
            // The marked nodes are reset even when their transform was not taken. The one taken
            // moves to the outer node of the result and would otherwise apply twice.
            for (CSceneNode* node : visitor.Results())
                node->ResetTransform();
            group->AddChild(record.m_root);
        }
        // The settings merge by different rules: the size comes from the last loaded file with a
        // printable area, using its first area; the view stays with the first file that has a
        // camera; the transparency is that of the last file loaded.
        if (!record.m_printableAreas.empty()) {
            width = record.m_printableAreas[0].m_hSizeMM;
            height = record.m_printableAreas[0].m_vSizeMM;
        }
        if (!view.m_hasCamera)
            view = record.m_viewSetup;
        transparency = record.m_transparency;
    }
    // Runs even when no file loaded, so result is set in that case too and callers must look at
    // ok.
    CenterModel(result, group, modelTransform);
}

void AppendUnreadFileWarnings(const std::string& path, const std::vector<UnusableImage>& files,
                              std::vector<std::string>& warnings)
{
    // A final y becomes ies, so "material library" gives "material libraries"; other kinds take an
    // s.
    const auto plural = [](const std::string& kind) {
        return !kind.empty() && kind.back() == 'y' ? kind.substr(0, kind.size() - 1) + "ies" : kind + "s";
    };
    const std::size_t named = std::min(files.size(), kNamedUnreadFiles);
    for (std::size_t i = 0; i < named; ++i) {
        const UnusableImage& file = files[i];
        const std::string consequence = file.kind == "texture file"       ? "drawn in its material's colour"
                                        : file.kind == "material library" ? "its materials are not defined"
                                        : file.kind == "referenced document" ? "what it holds is left out"
                                                                             : "left out";
        warnings.push_back(path + ": the " + file.kind + " " + file.name + " cannot be read" +
                           (file.reason.empty() ? "" : " (" + file.reason + ")") + "; " + consequence);
    }
    // With exactly five files or fewer there is nothing left to count; with seven, five are named
    // and two go into the closing line.
    if (files.size() == named)
        return;
    // The rest by kind only: one line however many a file names.
    std::vector<std::pair<std::string, std::size_t>> kinds;
    // Kinds are kept in the order they first appear, which is also the order of the counts in the
    // line.
    for (std::size_t i = named; i < files.size(); ++i) {
        const auto known = std::find_if(kinds.begin(), kinds.end(),
                                        [&](const auto& kind) { return kind.first == files[i].kind; });
        if (known == kinds.end())
            kinds.emplace_back(files[i].kind, 1);
        else
            ++known->second;
    }
    const std::size_t more = files.size() - named;
    const auto counted = [&](const std::pair<std::string, std::size_t>& kind) {
        return kind.second == 1 ? kind.first : plural(kind.first);
    };
    // With a single kind the total says enough. With several, two texture files and one material
    // library give "and 3 more files cannot be read (2 texture files, 1 material library)".
    if (kinds.size() == 1) {
        warnings.push_back(path + ": and " + std::to_string(more) + " more " + counted(kinds[0]) +
                           " cannot be read");
        return;
    }
    std::string counts;
    for (const auto& kind : kinds)
        counts += (counts.empty() ? "" : ", ") + std::to_string(kind.second) + " " + counted(kind);
    warnings.push_back(path + ": and " + std::to_string(more) + " more files cannot be read (" + counts +
                       ")");
}

std::vector<std::string> ApplyLimitVariables()
{
    std::vector<std::string> problems;
    // Each variable is applied on its own, so a bad value in one does not keep the others from
    // being read.
    for (bool (*apply)(std::string&) :
         {CInstanceBudget::ApplyVariable, CImageLimits::ApplyVariable, CLoadAllowance::ApplyVariable}) {
        std::string error;
        if (!apply(error))
            problems.push_back(error);
    }
    return problems;
}

void CenterModel(CPtr<CSceneNode>& result, const CPtr<CSceneNode>& group, const CMatrix& modelTransform)
{
    CBoundingSphereVisitor bounds;
    group->Accept(bounds);
    const CVector3& centre = bounds.Sphere().Centre();
    // The group ImportModels passes has no transform, so there the product is just the shift: a
    // centre of (10, 0, 4) gives a translation of (-10, 0, -4).
    const CMatrix current = group->HasTransform() ? group->Transform() : CMatrix::Identity();
    group->SetTransform(
        CMatrix::Multiply(CMatrix::Translation(CVector3(-centre[0], -centre[1], -centre[2])), current));
    static const char kSemantic[] = "model-centering-xform";
    // The size counts the closing zero of the text, so the stored bytes include it.
    group->SetMetadata(L"semantic", kSemantic, sizeof kSemantic);
    // The model transform sits on the node above the shift, so it acts on geometry already centred
    // on the origin.
    result = CPtr<CSceneNode>(new CSceneNode(modelTransform));
    result->AddChild(group);
}

}  // namespace OrvalisSDK
