/*
 * Sets up and runs a self-contained load of one path: the shader maker and the pool canvas share
 * one image importer, and the factory is filled before ImportModels uses it. The size, view and
 * transparency that come back are dropped.
 */
#include "sceneio/import/LoadModelFile.h"

#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/materials/ShaderMaker.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

namespace OrvalisSDK {

CPtr<CSceneNode> LoadModelFile(const std::string& path, const CPtr<CProgressReporter>& progress,
                               std::vector<ModelLoadFailure>* failures, std::vector<std::string>* warnings)
{
    CPtr<ImageImporter> images(new ImageImporter);
    ShaderMaker resolver(images);
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(images));
    CSceneImporterFactory factory;
    RegisterModelImporters(factory, images, poolCanvas, progress);
    CPtr<CSceneNode> model;
    bool ok = false;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    ImportModels(model, ok, width, height, view, transparency, factory, &resolver, {path}, failures,
                 warnings);
    // ImportModels sets a node even when the only file fails, so ok decides, not the pointer.
    return ok ? model : CPtr<CSceneNode>();
}

}  // namespace OrvalisSDK
