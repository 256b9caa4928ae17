#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

// The faces of the fonts installed on the machine, read once when the first text renderer
// is made (fonts installed later are not seen), and the choice of a face for a family and
// style. A process-wide singleton; after construction it is only read, from any thread.
class TextRendererFontDB : public CSingleton<TextRendererFontDB> {
public:
    // Bits of a face's style.
    enum EStyle : int32_t { STYLE_ITALIC = 1, STYLE_BOLD = 2, STYLE_SCALABLE = 4, STYLE_FIXED_WIDTH = 8 };

    struct FontRecord {
        std::wstring family;  // lower-cased; empty when the face names none
        int32_t style = 0;
        std::wstring path;
        int32_t faceIndex = 0;

        bool IsEmpty() const { return path.empty(); }
    };

    // The face for the family (any case) and a requested style (bold x 2 + italic): the
    // exact style among the family's faces, else the best by score, ties going to the face
    // the system itself prefers, then to the earliest. A family that is not installed
    // resolves to the system's nearest installed family. An empty record when nothing fits.
    FontRecord FindFont(const std::wstring& family, int32_t style) const;

    const std::vector<FontRecord>& Records() const { return m_records; }

    // Index in candidates of the face FindFont takes for the style: the first exact match,
    // else the highest score (10 same fixed-width setting, 5 same boldness, 3 same slant),
    // the earliest on a tie unless preferred is one of the tied; -1 when there is none.
    static int BestStyleMatch(const std::vector<FontRecord>& candidates, int32_t style,
                              const FontRecord* preferred = nullptr);

    // Appends one record per face of the file, as far as FreeType can open them.
    static void ScanFontFile(const std::string& path, std::vector<FontRecord>& records);

    // Lower-cases with the global locale, as the families are stored.
    static std::wstring LowerCase(const std::wstring& text);

    // Holds nothing that needs early release.
    void Cleanup() override;

protected:
    TextRendererFontDB();
    ~TextRendererFontDB() override;

private:
    std::vector<FontRecord> Candidates(const std::wstring& lowerFamily) const;
    // The record the system prefers for the family and style, or null.
    const FontRecord* SystemChoice(const std::wstring& family, int32_t style) const;

    std::vector<FontRecord> m_records;
};

}  // namespace OrvalisSDK
