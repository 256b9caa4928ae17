// Scene building from an OBJ with its MTL library: the input is the OBJ text, then (after the
// first zero byte) the library that every "mtllib" opens. The stream goes through the caching
// dispatcher into the scene builder, whose models must never hold a corner outside their
// vertex list.
#include "FuzzSupport.h"

#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/SceneImportData.h"
#include "sceneio/materials/ShaderMaker.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/materials/C3DImagePool.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t split = std::find(text, text + size, '\0') - text;
    const std::string obj(text, split);
    const std::string mtl = split < size ? std::string(text + split + 1, size - split - 1) : std::string();
    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    TwoFileSource source(obj, mtl);
    CPtr<ImageImporter> images(new ImageImporter);
    ShaderMaker resolver(images);
    C3DImagePool* pool = factory->CreateImagePool(images.Get());
    C3DImport* registry = factory->CreateImport();
    SceneImportData scene;
    CGenericImport builder;
    builder.BeginStream(scene, &resolver);
    registry->Import(&source, registry->FindFormat("obj"), nullptr, &builder, pool, nullptr);
    if (scene.m_root)
        GatherAndCheckModels(*scene.m_root);
    factory->DestroyImport(registry);
    factory->DestroyImagePool(pool);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    seeds.Add("square", std::string("mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                                    "g side\nusemtl red\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf 1 2 9\n") +
                            '\0' + "newmtl red\nKd 1 0 0\nNs 50\nd 0.5\n");
}
