#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <mutex>

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

// Holds the process's one FreeType library handle, through which every font of the text
// renderer is opened. The handle is opened when the singleton is created and released by
// Cleanup or, at the latest, when the singleton dies at unload.
//
// Engines on several threads share the handle: opening and closing faces change the
// library's own lists, so they go through OpenFace and CloseFace, which serialise them.
// Glyph work on a face needs no lock (each face belongs to one font object).
class FreeTypeLibrary : public CSingleton<FreeTypeLibrary> {
public:
    // The library handle, or null when opening failed or after Cleanup.
    FT_Library Library() const;
    // The handle was opened and has not been released.
    bool Valid() const;

    // FT_New_Face under the library's lock; an error and a null face when the library is
    // not valid or the face cannot be opened.
    FT_Error OpenFace(const char* path, FT_Long faceIndex, FT_Face* face);
    // FT_Done_Face under the lock. After Cleanup the face went with the library and is not
    // touched again.
    void CloseFace(FT_Face face);
    // FT_Done_Glyph on each glyph under the lock, skipped (like CloseFace) after Cleanup.
    void ReleaseGlyphs(FT_Glyph* glyphs, size_t count);

    // Releases the handle once, if it was opened, and clears it and the flag.
    void Cleanup() override;

protected:
    FreeTypeLibrary();
    ~FreeTypeLibrary() override;

private:
    mutable std::mutex m_lock;
    FT_Library m_library = nullptr;
    bool m_valid = false;
};

}  // namespace OrvalisSDK
