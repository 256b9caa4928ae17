#pragma once

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

// The text renderer's table of available fonts. A process-wide singleton; its
// table is filled in by the text renderer.
class TextRendererFontDB : public CSingleton<TextRendererFontDB> {
public:
    // Holds nothing that needs early release.
    void Cleanup() override;

protected:
    TextRendererFontDB();
    ~TextRendererFontDB() override;
};

}  // namespace OrvalisSDK
