/*
 * Checks that a dummy context is current just while its object lives, and that
 * QueryGLRendererString joins renderer and version with a blank.
 */
#include "render/gl/CDummyGLContext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <string>

namespace OrvalisSDK {
namespace {

TEST(DummyGLContext, CurrentForItsLifetimeOnly)
{
    {
        CDummyGLContext context;
        ASSERT_TRUE(context.IsValid());
        EXPECT_NE(nullptr, glGetString(GL_RENDERER));
    }
    EXPECT_EQ(nullptr, glGetString(GL_RENDERER));  // nothing current afterwards
}

TEST(DummyGLContext, RendererStringIsRendererBlankVersion)
{
    std::string renderer, version;
    {
        CDummyGLContext context;
        // Copied into a std::string while the context is current, since the pointer belongs to GL.
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    }
    const std::string expected = renderer + " " + version;
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), QueryGLRendererString());
    // The query brings its own context and leaves none current.
    EXPECT_EQ(nullptr, glGetString(GL_RENDERER));
}

}  // namespace
}  // namespace OrvalisSDK
