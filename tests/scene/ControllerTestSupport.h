#pragma once
// Fixtures shared by the view and camera controller tests.

#include "core/archive/CTgxArchive.h"
#include "core/archive/CTgxBinaryArchive.h"
#include "core/memory/CPtr.h"
#include "scene/camera/CViewDesc.h"
#include "scene/graph/CSceneNode.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/CVector.h"
#include "scene/model/CModel.h"
#include "scene/model/CModelEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace OrvalisSDK {
namespace ControllerTest {

// A binary archive over a byte vector; reading past the end throws the
// archive's own "Reading error".
class MemoryArchive : public CTgxBinaryArchive {
public:
    void DeviceWrite(const void* data, unsigned length) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + length);
    }
    void DeviceRead(void* buffer, unsigned length) override
    {
        if (bytes_.size() - read_ < length)
            throw kArchiveReadingError;
        std::memcpy(buffer, bytes_.data() + read_, length);
        read_ += length;
    }
    int Tell() override { return static_cast<int>(read_); }
    std::int64_t DeviceSize() override { return static_cast<std::int64_t>(bytes_.size()); }

    // The stream as 32-bit words (every value of these records is one word).
    std::vector<std::uint32_t> Words() const
    {
        std::vector<std::uint32_t> words(bytes_.size() / 4);
        std::memcpy(words.data(), bytes_.data(), words.size() * 4);
        return words;
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t read_ = 0;
};

inline std::uint32_t FloatWord(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// A root node whose only child holds a model spanning (-r, 0, 0) to (r, 0, 0)
// moved by the offset: its bounding sphere has radius r around the offset.
inline CPtr<CSceneNode> MakeScene(float r, const CVector3& offset = CVector3(0.0F, 0.0F, 0.0F))
{
    CModel model;
    {
        CModelEditor editor(model, 0);
        const CVector3 ends[2] = {offset + CVector3(-r, 0.0F, 0.0F), offset + CVector3(r, 0.0F, 0.0F)};
        editor.AddVertices(ends, 2);
        // A thin triangle over both ends: only drawn positions count for the bounds.
        CSurface surface;
        surface.AddTriangle(CTriangle(CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(0)));
        editor.AddSurface(surface, 0);
    }
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(CPtr<CSceneNode>(new CSceneNode(model)));
    return root;
}

inline bool Finite(const CVector3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline bool Finite(const CViewDesc& view)
{
    const CMatrix frame = view.ViewMatrix();
    for (int k = 0; k < 16; ++k)
        if (!std::isfinite(frame[k]))
            return false;
    return std::isfinite(view.Near()) && std::isfinite(view.Far()) && std::isfinite(view.Fov()) &&
           view.Near() > 0.0F;
}

// The model's rotation as the camera sees it: root transform, then the
// inverse of the camera frame, translation dropped.
inline CMatrix ModelInCamera(const CMatrix& root, const CMatrix& frame)
{
    CMatrix m = CMatrix::Multiply(frame.Inverse(), root);
    m[12] = m[13] = m[14] = 0.0F;
    return m;
}

}  // namespace ControllerTest
}  // namespace OrvalisSDK
