#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/CPtr.h"
#include "core/tags/CTagSet.h"
#include "scene/maths/CMatrix.h"
#include "scene/model/CModel.h"
#include "scene/model/CModelEditor.h"
#include "scene/shading/CShader.h"
#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/import/CSceneImporter.h"
#include "sceneio/import/CStagedTriangles.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "threedio/events/C3DDataDispatcher.h"

namespace OrvalisSDK {

class C3DCommonMaterial;
class C3DImagePool;
class C3DImport;
class C3DImportFactory;
class C3DTagValueTree;
class C3DTagValueTreeConverter;
class CSceneNode;

// The scene builder: runs one import of a model file through the import layer and, as the
// receiver of its events, builds nodes, models, surfaces with their tags and coincident
// groups, and shaders from the file's materials. One object per file.
class CGenericImport : public CSceneImporter, public C3DDataDispatcher {
public:
    CGenericImport(ImageImporter* imageLoader, const CPtr<VEImagePoolCanvas>& poolCanvas,
                   const CPtr<CProgressReporter>& progress);
    CGenericImport();
    ~CGenericImport() override;

    // Appends every extension the import layer reads; the list's size, 0 for a null list.
    static unsigned ListImportExtensions(std::vector<std::wstring>* list);

    // The line of the last failed import (0 when the format gives none).
    std::int32_t LastErrorLine() const override { return m_errorLine < 0 ? 0 : m_errorLine; }
    std::string LastErrorReason() const override { return m_errorReason; }

    // Receiver of the events (public so a test can drive a stream by hand after BeginStream).
    void BeginStream(SceneImportData& target, CMaterialResolver* resolver);
    // Result of a hand-driven stream: 0, or 3 when the events were malformed.
    std::int32_t StreamResult() const { return m_malformed ? 3 : 0; }

    unsigned GetDispatchMode() override { return DISPATCH_POSITION_INDEX; }
    int GetHierarchyMode() override { return HIERARCHY_INSTANCES; }
    // Surfaces are built one at a time as they come, whichever thread delivers them.
    bool TakesSurfacesAsTheyEnd() override { return true; }
    void BeginImport() override;
    void EndImport(const C3DTagValueTree* tree) override;
    void BeginSceneNode(const char* name, const float* matrix) override;
    void InstanceNode(const char* name, const C3DTagValueTree* tree) override;
    void EndSceneNode(const C3DTagValueTree* tree) override;
    void BeginObject() override;
    void EndObject(const C3DTagValueTree* tree) override;
    void BeginSurface() override;
    void TexCoordSetName(unsigned set, const char* name, unsigned numSets) override;
    void EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                    const char* backMaterial, const C3DTagValueTree* tree) override;
    void BeginTriangle() override;
    void EndTriangle(const C3DTagValueTree* tree) override;
    void Position(std::uint32_t index, const float* xyz) override;
    void TriangleVertexPositionIndex(std::uint32_t index) override;
    void TriangleVertexNormal(const float* xyz) override;
    void TriangleVertexTexCoord(const float* stpq, unsigned set) override;
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree) override;
    void Camera(const C3DCamera* camera, const C3DTagValueTree* tree) override;

    // The settings a file carries, read after the import (each on the EndImport tree).
    void ReadPrintableArea(const C3DTagValueTree* area);
    void ReadLightingEnvironment(const C3DTagValueTree* tree);
    void ReadTransparencyMode(const C3DTagValueTree* tree);
    void ReadReflectionAndView(const C3DTagValueTree* tree);

protected:
    void Import(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                CProgressReporter* progress, CMaterialResolver* resolver) override;
    void Reset() override;

private:
    struct PendingGroup {
        std::vector<std::uint32_t> surfaces;
        CTagSet tags;
    };
    std::string ExtrasText(const C3DTagValueTree* tree) const;
    void AssignShaders();
    void CreatePendingGroups();
    void FinishScene();
    void ReleaseMaterials();
    // The import once the factory is there: its outcome; may throw what the receiver or a
    // worker threw.
    std::int32_t ImportWith(C3DImport* registry, const std::wstring& path, SceneImportData& target,
                            CProgressReporter* progress);
    // Gives everything the import made through the factory back to it, the registry last.
    void ReleaseFactoryObjects(C3DImport* registry);
    // Drops what a failed import had built, after its workers have stopped.
    void DropPartialScene(SceneImportData& target);
    // The surface that triangles and surface events go to, or null; looked up once per
    // surface (the lookup marks the surface modified in the editor, which is not free).
    CSurface* OpenSurface();
    // Forgets the open surface (before the surface list changes or the surface ends), giving
    // back what its triangle list reserved beyond its size; a triangle begun in it and not ended
    // is dropped.
    void CloseSurfaceLookup();
    // The corner of the open triangle that corner events write, or null.
    CStagedTriangles::CCorner* OpenCorner();

    std::wstring m_filePath, m_folder, m_extension;
    SceneImportData* m_sceneData = nullptr;
    std::int32_t m_errorLine = -1;
    std::string m_errorReason;
    std::int32_t m_cameraDepth = -1;
    CModel m_model;
    std::unique_ptr<CModelEditor> m_editor;
    std::uint32_t m_surfaceIndex = 0;
    CSurface* m_openSurface = nullptr;  // into the model's surface list: reset when the list changes
    // The object's triangles, collected compactly and made into each surface's list on workers
    // while the next surfaces arrive; the lists reach the model when the object ends. The
    // triangle being received is the last collected; it is taken off when it turns out bad or
    // is never ended.
    CStagedTriangles m_staged;
    bool m_triangleOpen = false;
    int m_cornerIndex = 0;
    bool m_cornerBad = false;  // the open triangle names a position the object has not delivered
    bool m_malformed = false;
    std::wstring m_mainPrintAreaId;
    std::deque<CPtr<CSceneNode>> m_nodeStack;
    std::map<std::wstring, CPtr<CSceneNode>> m_namedNodes;
    CInstanceBudget m_instances;  // what sharing the named nodes multiplies
    CMatrix m_modelTransform;
    CPtr<CSceneNode> m_modelTransformNode;
    ImageImporter* m_imageLoader = nullptr;
    CPtr<VEImagePoolCanvas> m_poolCanvas;
    CMaterialResolver* m_resolver = nullptr;
    C3DImportFactory* m_factory = nullptr;
    C3DImagePool* m_imagePool = nullptr;
    std::map<std::wstring, CPtr<CShader>> m_shaders;
    std::map<std::wstring, C3DCommonMaterial*> m_materials;
    std::map<std::int32_t, PendingGroup> m_pendingGroups;
    C3DTagValueTree* m_importTree = nullptr;
    C3DTagValueTreeConverter* m_converter = nullptr;
};

}  // namespace OrvalisSDK
