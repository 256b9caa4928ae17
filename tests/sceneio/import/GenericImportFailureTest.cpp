// A receiver event that throws part-way through a file import: the import ends with a result,
// gives back what it made through the import layer, and leaves no half-built scene.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "SceneioTestSupport.h"
#include "core/text/Strings.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/SceneImportData.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

enum class Event { None, DefineMaterial, EndSurface, EndObject, EndImport };

// The scene builder, throwing after the named event has done its work.
class ThrowingImport : public CGenericImport {
public:
    ThrowingImport(Resolver& resolver, Event at, bool outOfMemory)
        : CGenericImport(resolver.images.Get(),
                         CPtr<VEImagePoolCanvas>(new VEImagePoolCanvas(resolver.images)),
                         CPtr<CProgressReporter>()),
          m_at(at),
          m_outOfMemory(outOfMemory)
    {}
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree) override
    {
        CGenericImport::DefineMaterial(material, tree);
        ThrowAt(Event::DefineMaterial);
    }
    void EndSurface(bool twoSided, bool reverse, const char* front, const char* back,
                    const C3DTagValueTree* tree) override
    {
        CGenericImport::EndSurface(twoSided, reverse, front, back, tree);
        ThrowAt(Event::EndSurface);
    }
    void EndObject(const C3DTagValueTree* tree) override
    {
        CGenericImport::EndObject(tree);
        ThrowAt(Event::EndObject);
    }
    void EndImport(const C3DTagValueTree* tree) override
    {
        CGenericImport::EndImport(tree);
        ThrowAt(Event::EndImport);
    }

private:
    void ThrowAt(Event event) const
    {
        if (event != m_at)
            return;
        if (m_outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("receiver failed");
    }
    Event m_at;
    bool m_outOfMemory;
};

// An OBJ file with a material library and two objects of two surfaces each.
struct ModelFolder {
    char folder[32] = "/tmp/quen-fail-XXXXXX";
    std::string obj, mtl;
    ModelFolder()
    {
        EXPECT_NE(mkdtemp(folder), nullptr);
        obj = std::string(folder) + "/model.obj";
        mtl = std::string(folder) + "/model.mtl";
        std::ofstream(mtl) << "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
        std::ofstream(obj) << "mtllib model.mtl\n"
                              "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                              "o first\nusemtl red\nf 1 2 3\nusemtl blue\nf 2 4 3\n"
                              "o second\nusemtl red\nf 1 2 4\nusemtl blue\nf 1 4 3\n";
    }
    ~ModelFolder()
    {
        std::remove(obj.c_str());
        std::remove(mtl.c_str());
        rmdir(folder);
    }
};

TEST(GenericImportFailure, ThrowingReceiverEndsTheImportWithAResult)
{
    ModelFolder files;
    const struct {
        Event at;
        bool outOfMemory;
        std::int32_t result;
    } cases[] = {
        {Event::None, false, 0},          {Event::DefineMaterial, false, 3}, {Event::EndSurface, false, 3},
        {Event::EndObject, false, 3},     {Event::EndImport, false, 3},      {Event::EndObject, true, 1},
        {Event::DefineMaterial, true, 1},
    };
    for (const auto& c : cases) {
        const int at = static_cast<int>(c.at);
        Resolver resolver;
        SceneImportData data;
        std::int32_t result = -1;
        {
            ThrowingImport import(resolver, c.at, c.outOfMemory);
            EXPECT_NO_THROW(import.RunImport(result, Utf8ToWide(files.obj), data, &resolver.maker)) << at;
            // The object outlives the import: its end gives nothing back to a factory that has gone.
        }
        EXPECT_EQ(result, c.result) << at;
        EXPECT_EQ(static_cast<bool>(data.m_root), c.result == 0) << at;
    }
}

}  // namespace
