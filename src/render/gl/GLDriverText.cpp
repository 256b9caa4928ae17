/*
 * Reads a driver string from the current GL context and converts it to wide text.
 */
#include "render/gl/GLDriverText.h"

#include <GL/gl.h>

#include "core/text/Strings.h"

namespace OrvalisSDK {

namespace {

bool DriverText(GLenum name, std::wstring& text)
{
    const GLubyte* value = glGetString(name);
    if (value == nullptr)
        return false;
    // Converted into the caller's own string at once, because the characters belong to GL; a
    // failed query returns before text is touched.
    text = Utf8ToWideForDisplay(reinterpret_cast<const char*>(value));
    return true;
}

}  // namespace

bool CurrentGLVendorText(std::wstring& text)
{
    return DriverText(GL_VENDOR, text);
}

bool CurrentGLRendererText(std::wstring& text)
{
    return DriverText(GL_RENDERER, text);
}

}  // namespace OrvalisSDK
