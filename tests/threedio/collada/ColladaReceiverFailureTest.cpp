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

TEST(ColladaReceiverFailure, AnyExceptionGivesThreeAndTheTemporaryFilesGo)
{
    Fixture fixture;
    const std::string path = fixture.Write(
        "model.dae", Document("<library_geometries>" + TriangleGeometry("g") + "</library_geometries>",
                              "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
    const struct {
        ThrowingRecorder::Where where;
        bool outOfMemory;
    } cases[] = {
        {ThrowingRecorder::AT_BEGIN_IMPORT, false},
        {ThrowingRecorder::AT_END_OBJECT, false},
        {ThrowingRecorder::AT_END_IMPORT, false},
        {ThrowingRecorder::AT_END_OBJECT, true},
    };
    for (const auto& c : cases) {
        ThrowingRecorder recorder(c.where, c.outOfMemory);
        int result = -1;
        EXPECT_NO_THROW(result = fixture.Import(path, recorder)) << c.where;
        EXPECT_EQ(result, 3) << c.where;
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << c.where;
    }
    // The same document imports when nothing throws.
    Recorder recorder(1);
    EXPECT_EQ(fixture.Import(path, recorder), 0);
    EXPECT_EQ(recorder.Count("Triangle"), 1u);
}

}  // namespace
