/*
 * Checks how a bucket turns triangles into indexed vertices and who keeps its vertex buffer. The
 * tests add triangles over a shared unit square and read the written vertices and indices back
 * from client memory. The last one needs no triangles and looks at the ownership flag alone.
 */
#include "render/buckets/CRenderBucket.h"

#include <gtest/gtest.h>

#include "scene/model/CTriangle.h"

namespace OrvalisSDK {
namespace {

// The triangles are given a pointer to this list, so it has to outlive them.
const CVertexList kSquare = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0)};

// The default u of 0.25 is off centre on purpose of the checks: reversed it becomes 0.75, whereas
// 0.5 would stay the same.
CTriangleVertex Corner(uint32_t i, const CVector3& n, float u = 0.25f)
{
    return CTriangleVertex::CTriangleVertexWithTexCoord(i, n, CVector2(u, 0.5f));
}

CRenderBucket Indexed()
{
    return CRenderBucket(CPtr<CShader>(), true, -1, false, false, CMatrix::Identity(), 6, true,
                         CPtr<CVertexBufferObject>(), false);
}

TEST(CRenderBucket, WeldsSharedCornersOnlyWhenNormalAndTextureAgree)
{
    // Both normals have length one. Positions and texture coordinates are equal in the two cases,
    // so the normal alone decides: the shared corners 0 and 2 weld and leave 4 vertices, or are
    // written again and make 6.
    const CVector3 up(0, 0, 1), tilted(0, 0.6f, 0.8f);
    struct Case {
        CVector3 secondNormal;
        uint32_t vertices;
    } cases[] = {{up, 4}, {tilted, 6}};
    for (const Case& c : cases) {
        CRenderBucket bucket = Indexed();
        CTriangle first(Corner(0, up), Corner(1, up), Corner(2, up));
        CTriangle second(Corner(2, c.secondNormal), Corner(3, c.secondNormal), Corner(0, c.secondNormal));
        first.SetVertexList(&kSquare);
        second.SetVertexList(&kSquare);
        bucket.AddTriangle(first);
        bucket.AddTriangle(second);
        EXPECT_EQ(6u, bucket.NumVertices());
        EXPECT_EQ(c.vertices, bucket.NumWrittenVertices());
        // Slot 0 is reused like any other.
        if (c.vertices == 4) {
            // The sixth corner is position 0 again, which the first triangle wrote to slot 0. That
            // slot number must count as a match, not as nothing found.
            EXPECT_EQ(0u, bucket.ClientIndices()[5]);
        }
    }
}

TEST(CRenderBucket, BackSideReversesOrderNormalAndOptionallyU)
{
    CRenderBucket bucket = Indexed();
    const CVector3 up(0, 0, 1);
    CTriangle t(Corner(0, up), Corner(1, up), Corner(2, up));
    t.SetVertexList(&kSquare);
    // The winding turns from 0, 1, 2 to 0, 2, 1: the first corner stays and the other two change
    // places.
    bucket.AddBackTriangle(t, true);
    const float* v0 = bucket.VertexAt(0);
    const float* v1 = bucket.VertexAt(1);
    ASSERT_TRUE(v0 && v1);
    EXPECT_FLOAT_EQ(0.75f, v0[0]);
    EXPECT_FLOAT_EQ(-1.0f, v0[CRenderBucket::NORMAL_OFFSET + 2]);
    EXPECT_FLOAT_EQ(1.0f, v1[CRenderBucket::POSITION_OFFSET]);  // corner 2 second: (1, 1, 0)
    EXPECT_FLOAT_EQ(1.0f, v1[CRenderBucket::POSITION_OFFSET + 1]);
}

TEST(CRenderBucket, TakeVBOHandsOverOnlyOwnedBuffers)
{
    CPtr<CVertexBufferObject> cached(new CVertexBufferObject);
    CRenderBucket notOwned(CPtr<CShader>(), true, -1, false, false, CMatrix::Identity(), 6, true, cached,
                           false);
    // A bucket that does not own its buffer gives out null and keeps using the buffer itself.
    EXPECT_FALSE(notOwned.TakeVBO());
    EXPECT_EQ(cached, notOwned.VBO());
    CRenderBucket owned(CPtr<CShader>(), true, -1, false, false, CMatrix::Identity(), 6, false,
                        CPtr<CVertexBufferObject>(new CVertexBufferObject), true);
    EXPECT_TRUE(owned.TakeVBO());
    // After the handover the bucket has neither the buffer nor the ownership, so the buffer is
    // left to whoever took it.
    EXPECT_FALSE(owned.VBO());
    EXPECT_FALSE(owned.OwnsVBO());
}

}  // namespace
}  // namespace OrvalisSDK
