#include "ThreedioTestSupport.h"

#include "support/SharedTestData.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/materials/C3DImagePool.h"

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

// Decodes nothing, but counts what it was asked for.
class ObjCountingWrapper : public C3DImageWrapper {
public:
    ImageHandle DecodeImage(C3DDataSource*, const char*) override { return ++decoded; }
    void ReleaseImage(ImageHandle) override {}
    ImageHandle decoded = 0;
};

// Files written by other tools import through the registry with the counts they hold.
TEST(ObjRealWorld, CorpusImports)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    struct Case {
        const char* file;
        int code;
        unsigned triangles;
        unsigned materials;
        unsigned images;
    } cases[] = {
        {"box.obj", 0, 12, 0, 0},
        {"box_longline.obj", 0, 944, 0, 0},
        // The library's material names end in spaces; "usemtl" names them trimmed, as "newmtl" does.
        {"box_mat_with_spaces.obj", 0, 12, 12, 0},
        {"box_without_lineending.obj", 0, 12, 0, 0},
        {"concave_polygon.obj", 0, 64, 1, 0},
        // Its "mtllib" names a file that is not there: no materials, no failure.
        {"cube_mtllib_after_g.obj", 0, 12, 0, 0},
        {"cube_usemtl.obj", 0, 12, 2, 0},
        {"empty_mat.obj", 0, 256, 1, 0},
        {"mtl_different_folder.obj", 0, 12, 1, 0},
        {"multiple_spaces.obj", 0, 1, 0, 0},
        {"number_formats.obj", 0, 1, 0, 0},
        {"regr01.obj", 0, 2710, 12, 0},
        {"space_in_material_name.obj", 0, 64, 1, 0},
        // Texture names with backslashes resolve beside the model.
        {"spider.obj", 0, 1368, 5, 5},
        {"WusonOBJ.obj", 0, 3732, 0, 0},
    };
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    C3DImport* registry = factory->CreateImport();
    for (const Case& c : cases) {
        const std::string path = std::string(QUEN_SHARED_TESTDATA_DIR) + "/models/OBJ/" + c.file;
        C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
        ObjCountingWrapper wrapper;
        C3DImagePool* pool = factory->CreateImagePool(&wrapper);
        RecordingDispatcher receiver(1, false);
        const C3DImportResult result =
            registry->Import(source, registry->FindFormat("obj"), nullptr, &receiver, pool, nullptr);
        EXPECT_EQ(result.code, c.code) << c.file << " line " << result.line;
        EXPECT_EQ(receiver.triangles, c.triangles) << c.file;
        EXPECT_EQ(receiver.materials.size(), c.materials) << c.file;
        EXPECT_EQ(wrapper.decoded, c.images) << c.file;
        factory->DestroyImagePool(pool);
        factory->DestroyFileDataSource(source);
    }
    factory->DestroyImport(registry);
}

}  // namespace
