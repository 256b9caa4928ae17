/*
 * Guards one FreeType handle with a mutex, and lets the valid flag decide whether FreeType may
 * still be called. The mutex is not recursive, so code holding it must not call another of these
 * locking methods.
 */
#include "viewer/text/FreeTypeLibrary.h"

namespace OrvalisSDK {

FreeTypeLibrary::FreeTypeLibrary()
{
    m_valid = FT_Init_FreeType(&m_library) == 0;
    if (!m_valid)
        m_library = nullptr;
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    Cleanup();
}

FT_Library FreeTypeLibrary::Library() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The lock covers only this read, not later use of the returned handle.
    return m_valid ? m_library : nullptr;
}

bool FreeTypeLibrary::Valid() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_valid && m_library != nullptr;
}

FT_Error FreeTypeLibrary::OpenFace(const char* path, FT_Long faceIndex, FT_Face* face)
{
    *face = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_valid || m_library == nullptr)
        return FT_Err_Invalid_Library_Handle;
    const FT_Error error = FT_New_Face(m_library, path, faceIndex, face);
    if (error != 0)
        *face = nullptr;
    return error;
}

void FreeTypeLibrary::CloseFace(FT_Face face)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (face != nullptr && m_valid)
        FT_Done_Face(face);
}

void FreeTypeLibrary::ReleaseGlyphs(FT_Glyph* glyphs, size_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_valid)
        return;
    // Freeing a glyph goes through its library, hence the check above.
    for (size_t i = 0; i < count; ++i)
        FT_Done_Glyph(glyphs[i]);
}

void FreeTypeLibrary::Cleanup()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The flag makes repeated calls harmless, including the destructor's after an explicit
    // Cleanup.
    if (m_valid)
        FT_Done_FreeType(m_library);
    m_library = nullptr;
    m_valid = false;
}

}  // namespace OrvalisSDK
