#include "viewer/text/FreeTypeLibrary.h"

namespace OrvalisSDK {

FreeTypeLibrary::FreeTypeLibrary()
{
    m_initialised = FT_Init_FreeType(&m_library) == 0;
    if (!m_initialised)
        m_library = nullptr;
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    Cleanup();
}

void FreeTypeLibrary::Cleanup()
{
    if (m_initialised)
        FT_Done_FreeType(m_library);
    m_library = nullptr;
    m_initialised = false;
}

}  // namespace OrvalisSDK
