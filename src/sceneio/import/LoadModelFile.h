#pragma once

#include <string>
#include <vector>

#include "core/memory/CPtr.h"
#include "core/reporting/CProgressReporter.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/ModelLoading.h"

namespace OrvalisSDK {

// One model file (UTF-8 path) loaded through the importers of every extension the import layer
// reads, its materials made into shaders as the viewer makes them: the centred model of
// ImportModels, or an empty pointer when the file failed (its failure appended to failures when
// given). What the load went on without (a missing texture, say) is appended to warnings when
// given. progress may be empty.
CPtr<CSceneNode> LoadModelFile(const std::string& path, const CPtr<CProgressReporter>& progress,
                               std::vector<ModelLoadFailure>* failures = nullptr,
                               std::vector<std::string>* warnings = nullptr);

}  // namespace OrvalisSDK
