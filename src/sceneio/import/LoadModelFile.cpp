#include "sceneio/import/LoadModelFile.h"

#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/materials/ShaderMaker.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

namespace OrvalisSDK {

CPtr<CSceneNode> LoadModelFile(const std::string& path, const CPtr<CProgressReporter>& progress,
                               std::vector<ModelLoadFailure>* failures)
{
    CPtr<ImageImporter> images(new ImageImporter);
    ShaderMaker resolver(images);
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(images));
    CSceneImporterFactory factory;
    std::vector<std::wstring> extensions;
    CGenericImport::ListImportExtensions(&extensions);
    for (const std::wstring& extension : extensions)
        factory.Register(extension, [images, poolCanvas, progress] {
            return CPtr<CSceneImporter>(new CGenericImport(images.Get(), poolCanvas, progress));
        });
    CPtr<CSceneNode> model;
    bool ok = false;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    ImportModels(model, ok, width, height, view, transparency, factory, &resolver, {path}, failures);
    return ok ? model : CPtr<CSceneNode>();
}

}  // namespace OrvalisSDK
