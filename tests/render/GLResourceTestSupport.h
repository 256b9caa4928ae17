#pragma once
// Shared helpers of the texture, program and resource-manager tests: a GL
// context with its capability record and resource manager, owner addresses,
// and read-back of texture levels.

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/gl/CDummyGLContext.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {
namespace GLResourceTest {

// Owners are only keys to the manager: any distinct addresses serve.
inline const CShader* Owner(int n)
{
    static char storage[8];
    return reinterpret_cast<const CShader*>(&storage[n]);
}

// A current offscreen context, its capability record (with the given
// options) and a manager over it. Rows are tightly packed both ways.
class GLFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_context.IsValid());
        m_support.reset(new CRenderSupport(m_options, m_overrides, CRenderTestResults()));
        m_manager.reset(new CGLResourceManager(m_support.get()));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->ReleaseAll();
        m_manager.reset();
    }

    CDummyGLContext m_context;
    CRenderInitOptions m_options;
    CGfxOverrides m_overrides;
    std::unique_ptr<CRenderSupport> m_support;
    std::unique_ptr<CGLResourceManager> m_manager;
};

// The bytes of one level of the texture bound to target (a cube face for
// the face targets), read as format with type.
template <class T>
std::vector<T> ReadTexture(GLenum target, GLint level, GLenum format, GLenum type, size_t count)
{
    std::vector<T> data(count);
    glGetTexImage(target, level, format, type, data.data());
    return data;
}

inline GLint LevelParameter(GLenum target, GLint level, GLenum name)
{
    GLint value = 0;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

}  // namespace GLResourceTest
}  // namespace OrvalisSDK
