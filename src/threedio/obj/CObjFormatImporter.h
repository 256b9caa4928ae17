#pragma once

#include "threedio/import/CFormatImporter.h"
#include "threedio/obj/CObjStatementList.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace OrvalisSDK {

class C3DCommonFactory;
class C3DCommonMaterial;

// Wavefront OBJ with its MTL libraries, delivered statement by statement as one object (mode 7:
// everything by index). Face indices are checked against what was read before them.
class CObjFormatImporter : public CFormatImporter {
public:
    explicit CObjFormatImporter(C3DCommonFactory* factory);
    ~CObjFormatImporter() override;

    void FillTypeInfo(C3DTypeInfo* info) override;
    void GetDefaultOptions(C3DTagValueTree* options) override;
    C3DImportResult Import(C3DDataSource* source, const C3DTagValueTree* options, C3DDataDispatcher* receiver,
                           C3DImagePool* pool, C3DProgressDispatcher* progress) override;

    // The size in bytes past which a file source is parsed on several threads (4 MiB unless
    // changed; 0: never).
    static void SetParallelThreshold(std::uint64_t bytes);

private:
    // Delivers the statements of list in order; the result code of the first failing one, or 0.
    int Play(const CObjStatementList& list);
    int PlayFace(CObjStatementList::CReader& reader);
    bool ResolveCorner(const CObjStatementList::CCorner& corner, std::uint32_t* indices) const;
    void ReadSequential(C3DImportResult& result);
    void ReadParallel(C3DImportResult& result);
    void OpenSurface();
    void CloseSurface();
    void CloseObject();
    void DefineMaterials();
    void DiscardMaterials();
    void ReadMaterialLibrary(const std::string& name);
    // Reads the library of that name unless it was read before under any spelling; false, with
    // why, when it cannot be read. exists tells whether anything of that name was found at all.
    bool OpenMaterialLibrary(const std::string& name, std::string& why, bool& exists);
    void ParseMaterialLibrary(C3DDataSource* library);
    void ReportProgress();

    C3DCommonFactory* m_factory;
    C3DDataSource* m_source = nullptr;
    C3DDataDispatcher* m_receiver = nullptr;
    C3DImagePool* m_pool = nullptr;
    C3DProgressDispatcher* m_progress = nullptr;
    C3DTagValueTree* m_endTriangleTree = nullptr;
    std::uint32_t m_line = 1;
    std::uint64_t m_bytesConsumed = 0;
    std::uint64_t m_size = 0;
    std::uint32_t m_positions = 0;
    std::uint32_t m_normals = 0;
    std::uint32_t m_texCoords = 0;
    // The positions with a coordinate that is not a finite number or too large to draw, in
    // ascending order: a face that uses one fails the import, since nothing could frame or draw it.
    struct UndrawablePosition {
        std::uint32_t index;
        bool tooLarge;
    };
    std::vector<UndrawablePosition> m_undrawablePositions;
    std::string m_failureReason;
    bool m_objectOpen = false;
    bool m_surfaceOpen = false;
    std::string m_objectName;
    std::string m_surfaceName;
    std::string m_material;
    std::map<std::string, C3DCommonMaterial*> m_materials;
    // The texture file of each slot of each material, by material name, with the place of the
    // statement naming it among all map statements: only the last a material names is its map,
    // so files are opened once the materials are complete, in the order of those statements.
    struct NamedMap {
        std::string file;
        std::uint64_t statement = 0;
    };
    std::map<std::string, std::map<int, NamedMap>> m_maps;
    std::uint64_t m_mapStatements = 0;
    std::set<std::string> m_librariesNamed;  // the material library names this import has met
    std::set<std::string> m_librariesRead;   // the libraries read, by the path they resolved to
};

}  // namespace OrvalisSDK
