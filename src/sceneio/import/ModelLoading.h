#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/CPtr.h"
#include "scene/camera/ViewSetupData.h"
#include "scene/graph/CSceneNode.h"
#include "scene/maths/CMatrix.h"
#include "scene/settings/TranspSettingsData.h"
#include "sceneio/import/SceneImportData.h"

namespace OrvalisSDK {

class CMaterialResolver;
class CProgressReporter;
class CSceneImporterFactory;
class ImageImporter;
class VEImagePoolCanvas;

// What went wrong with one file of a load: the result code, the line where the format gives
// one, and the reason in words (the importer's own where it knows more than the code says).
struct ModelLoadFailure {
    std::string path;
    std::int32_t result = 0;
    std::int32_t line = 0;
    std::string reason;  // the importer's own words, when it gives more than the result
};

// The failure in one line for the user: the reason and, where there is one, the file's line.
std::string ModelLoadFailureText(const ModelLoadFailure& failure);

// Loads every file (UTF-8 paths) into one group, centred, wrapped in a node carrying the model
// transform of the first file that gives one. A failing file sets ok false and is skipped; so is
// a file that yields no triangle, which would show nothing. Warnings are one line each about what
// a loaded file lacks (texture files that cannot be read, drawn in their material's colour).
void ImportModels(CPtr<CSceneNode>& result, bool& ok, float& width, float& height, ViewSetupData& view,
                  TranspSettingsData& transparency, const CSceneImporterFactory& factory,
                  CMaterialResolver* resolver, const std::vector<std::string>& paths,
                  std::vector<ModelLoadFailure>* failures = nullptr,
                  std::vector<std::string>* warnings = nullptr);

// Registers in factory the scene importer of every extension the import layer reads, each
// import decoding its images with images into poolCanvas and reporting to progress (may be null).
void RegisterModelImporters(CSceneImporterFactory& factory, const CPtr<ImageImporter>& images,
                            const CPtr<VEImagePoolCanvas>& poolCanvas,
                            const CPtr<CProgressReporter>& progress);

// The files a load names that cannot be read, written once for the render tool and the viewer:
// the first few each in a line of their own ("PATH: the texture file NAME cannot be read
// (why); drawn in its material's colour"), then one line counting the rest ("PATH: and 195 more
// texture files cannot be read", by kind when they are of several), so a file naming
// thousands gives a few lines.
constexpr std::size_t kNamedUnreadFiles = 5;
void AppendUnreadFileWarnings(const std::string& path, const std::vector<UnusableImage>& files,
                              std::vector<std::string>& warnings);

// Reads the variables that raise the safety limits (shared nodes, decoded images) over the
// built-in limits, once for the render tool and the viewer; the one-line reason of each value
// that does not read, whose built-in limits then stay.
std::vector<std::string> ApplyLimitVariables();

void CenterModel(CPtr<CSceneNode>& result, const CPtr<CSceneNode>& group, const CMatrix& modelTransform);

// Why a file named by the user cannot be opened, naming the path tried as an absolute path, so
// a wrong folder or a relative path taken from an unexpected working folder shows:
// "there is no file /abs/m.obj", with "(no folder /abs/x)" when a folder on the way is missing,
// or "the file /abs/m.obj exists but cannot be opened".
std::string UnopenableFileText(const std::string& path);

// The reason of a scene import result, in words.
const char* SceneImportResultText(std::int32_t result);

// The failure of a load that ran out of memory, in one line: "<what> ran out of memory after
// N MB", N the most the process has held resident. Never throws: it is written where memory
// has just run out.
std::string OutOfMemoryReason(const char* what = "the import");

}  // namespace OrvalisSDK
