// A receiver that throws ends a COLLADA import with a result, and what the import unpacked goes.

#include "ColladaRecorder.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ColladaTest;

namespace {

// Records like the recorder and throws at the named event.
class ThrowingRecorder : public Recorder {
public:
    enum Where { AT_BEGIN_IMPORT, AT_END_OBJECT, AT_END_IMPORT };
    ThrowingRecorder(Where where, bool outOfMemory) : Recorder(1), m_where(where), m_outOfMemory(outOfMemory)
    {}

    void BeginImport() override
    {
        Recorder::BeginImport();
        ThrowAt(AT_BEGIN_IMPORT);
    }
    void EndObject(const C3DTagValueTree* tree) override
    {
        Recorder::EndObject(tree);
        ThrowAt(AT_END_OBJECT);
    }
    void EndImport(const C3DTagValueTree* tree) override
    {
        Recorder::EndImport(tree);
        ThrowAt(AT_END_IMPORT);
    }

private:
    void ThrowAt(Where where) const
    {
        if (where != m_where)
            return;
        if (m_outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("receiver failed");
    }
    Where m_where;
    bool m_outOfMemory;
};

// The receiver throws in the document itself, or in a document it references (where the event
// reaches it through the nested import): either way the import ends with 1 for out of memory and
// 3 otherwise, and the unpacked files go.
TEST(ColladaReceiverFailure, AnExceptionEndsTheImportAlsoFromAReferencedDocument)
{
    Fixture fixture;
    const std::string own = fixture.Write(
        "model.dae", Document("<library_geometries>" + TriangleGeometry("g") + "</library_geometries>",
                              "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
    const std::string referencing = fixture.Write(
        "outer.dae", Document("", "<node id=\"r1\"><instance_node url=\"model.dae#n\"/></node>"
                                  "<node id=\"r2\"><instance_node url=\"model.dae#n\"/></node>"));
    const struct {
        ThrowingRecorder::Where where;
        bool outOfMemory;
        int result;
    } cases[] = {
        {ThrowingRecorder::AT_BEGIN_IMPORT, false, 3},
        {ThrowingRecorder::AT_END_OBJECT, false, 3},
        {ThrowingRecorder::AT_END_IMPORT, false, 3},
        {ThrowingRecorder::AT_END_OBJECT, true, 1},
    };
    for (const std::string& path : {own, referencing}) {
        for (const auto& c : cases) {
            ThrowingRecorder recorder(c.where, c.outOfMemory);
            int result = -1;
            EXPECT_NO_THROW(result = fixture.Import(path, recorder)) << path << " " << c.where;
            EXPECT_EQ(result, c.result) << path << " " << c.where;
            // Nothing after the failure: the second reference is not followed.
            if (c.where == ThrowingRecorder::AT_END_OBJECT) {
                EXPECT_EQ(recorder.Count("EndObject"), 1u) << path << " " << c.where;
            }
            EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << path << " " << c.where;
        }
        // The same document imports when nothing throws.
        Recorder recorder(1);
        EXPECT_EQ(fixture.Import(path, recorder), 0) << path;
        EXPECT_EQ(recorder.Count("Triangle"), path == own ? 1u : 2u) << path;
    }
}

}  // namespace
