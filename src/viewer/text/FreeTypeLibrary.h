#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

// Holds the process's one FreeType library handle for the text renderer.
// The handle is opened when the singleton is created and released by Cleanup
// or, at the latest, when the singleton dies at unload.
class FreeTypeLibrary : public CSingleton<FreeTypeLibrary> {
public:
    // The library handle, or null when opening failed or after Cleanup.
    FT_Library Library() const { return m_initialised ? m_library : nullptr; }
    bool IsInitialised() const { return m_initialised; }

    // Releases the handle once, if it was opened, and clears it and the flag.
    void Cleanup() override;

protected:
    FreeTypeLibrary();
    ~FreeTypeLibrary() override;

private:
    FT_Library m_library = nullptr;
    bool m_initialised = false;
};

}  // namespace OrvalisSDK
