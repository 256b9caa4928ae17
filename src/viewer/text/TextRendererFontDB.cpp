/*
 * Builds an in-memory list of installed font faces and picks one of them for a family and style.
 * The constructor walks the platform's font files, and ScanFontFile turns each face it can open
 * into a record of lower-cased family, style bits, path and face index. FindFont gathers the
 * records of the family, asks the system for its own choice, and lets BestStyleMatch decide. The
 * system's choice has two uses: its family stands in for one that is not installed, and its face
 * breaks ties.
 */
#include "viewer/text/TextRendererFontDB.h"

#include <locale>

#include "core/text/Strings.h"
#include "platform/FontCatalogue.h"
#include "viewer/text/FreeTypeLibrary.h"

namespace OrvalisSDK {

namespace {

// Font files the database reads; bitmap and Type 1 formats of the system are left out as
// the engine never used them. Collections hold several faces of one family.
bool IsFontFileExtension(const std::wstring& extension)
{
    // The comparison is exact, so the extension has to arrive in lower case and without its dot.
    for (const wchar_t* known : {L"ttf", L"fon", L"otf", L"dfont", L"ttc", L"otc"})
        if (extension == known)
            return true;
    return false;
}

// The XOR leaves a bit set where the two styles differ, and each agreeing bit earns its weight;
// the scalable bit is not weighed. For a bold request (2), a scalable bold face (6) scores 18, a
// scalable regular one (4) 13 and a scalable fixed-width bold one (14) 8, so a proportional face
// of the wrong weight beats a fixed-width bold one.
int32_t StyleScore(int32_t candidate, int32_t requested)
{
    const int32_t d = candidate ^ requested;
    int32_t score = 0;
    if ((d & TextRendererFontDB::STYLE_FIXED_WIDTH) == 0)
        score += 10;
    if ((d & TextRendererFontDB::STYLE_BOLD) == 0)
        score += 5;
    if ((d & TextRendererFontDB::STYLE_ITALIC) == 0)
        score += 3;
    return score;
}

// Candidates are copies of the records, so a face is recognised by file and index, not by address.
bool SameFace(const TextRendererFontDB::FontRecord& a, const TextRendererFontDB::FontRecord& b)
{
    return a.path == b.path && a.faceIndex == b.faceIndex;
}

}  // namespace

TextRendererFontDB::TextRendererFontDB()
{
    FreeTypeLibrary::Instance();
    for (const std::string& path : Platform::InstalledFontFiles()) {
        std::wstring widePath;
        try {
            widePath = Utf8ToWide(path);
        } catch (...) {
            continue;  // a name that is not UTF-8 cannot be carried in a record
        }
        if (IsFontFileExtension(PathExtension(widePath)))
            ScanFontFile(path, m_records);
    }
}

TextRendererFontDB::~TextRendererFontDB() = default;

void TextRendererFontDB::Cleanup() {}

std::wstring TextRendererFontDB::LowerCase(const std::wstring& text)
{
    std::wstring lower(text);
    const std::locale locale;
    // The facet maps characters in place, one for one, so the length does not change.
    wchar_t* const first = lower.data();
    std::use_facet<std::ctype<wchar_t>>(locale).tolower(first, first + lower.size());
    return lower;
}

void TextRendererFontDB::ScanFontFile(const std::string& path, std::vector<FontRecord>& records)
{
    FreeTypeLibrary* library = FreeTypeLibrary::Instance();
    if (library == nullptr)
        return;
    std::wstring widePath;
    try {
        widePath = Utf8ToWide(path);
    } catch (...) {
        return;
    }
    // The number of faces is known once face 0 is open, so the bound starts at 1 and is then
    // replaced: a collection of three goes on with indexes 1 and 2.
    FT_Long faceCount = 1;
    for (FT_Long index = 0; index < faceCount; ++index) {
        FT_Face face = nullptr;
        if (library->OpenFace(path.c_str(), index, &face) != 0)
            return;  // a broken face ends the file; earlier faces stay recorded
        if (index == 0)
            faceCount = face->num_faces;
        FontRecord record;
        if (face->family_name != nullptr) {
            try {
                record.family = LowerCase(Utf8ToWide(face->family_name));
            } catch (...) {
                record.family.clear();
            }
        }
        if (FT_IS_SCALABLE(face))
            record.style |= STYLE_SCALABLE;
        if (FT_IS_FIXED_WIDTH(face))
            record.style |= STYLE_FIXED_WIDTH;
        if (face->style_flags & FT_STYLE_FLAG_BOLD)
            record.style |= STYLE_BOLD;
        if (face->style_flags & FT_STYLE_FLAG_ITALIC)
            record.style |= STYLE_ITALIC;
        record.path = widePath;
        record.faceIndex = static_cast<int32_t>(index);
        records.push_back(record);
        library->CloseFace(face);
    }
}

int TextRendererFontDB::BestStyleMatch(const std::vector<FontRecord>& candidates, int32_t style,
                                       const FontRecord* preferred)
{
    // All bits must agree here, the scalable one included. A request made of bold and italic alone
    // therefore never equals a scalable face, which is chosen by score below.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].style == style)
            return static_cast<int>(i);
    // The lowest possible score is 0, so the first candidate always replaces this start and -1 is
    // returned just for an empty list.
    int best = -1;
    int32_t bestScore = -1;
    bool bestIsPreferred = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int32_t score = StyleScore(candidates[i].style, style);
        const bool isPreferred = preferred != nullptr && SameFace(candidates[i], *preferred);
        // A strictly higher score wins, which keeps the earliest of equals. The preferred face may
        // displace an equal once: with scores 18, 18 (preferred), 18 the second is taken and the
        // third does not replace it.
        if (score > bestScore || (score == bestScore && isPreferred && !bestIsPreferred)) {
            best = static_cast<int>(i);
            bestScore = score;
            bestIsPreferred = isPreferred;
        }
    }
    return best;
}

std::vector<TextRendererFontDB::FontRecord>
TextRendererFontDB::Candidates(const std::wstring& lowerFamily) const
{
    std::vector<FontRecord> candidates;
    for (const FontRecord& record : m_records)
        if (record.family == lowerFamily)
            candidates.push_back(record);
    return candidates;
}

const TextRendererFontDB::FontRecord* TextRendererFontDB::SystemChoice(const std::wstring& family,
                                                                       int32_t style) const
{
    Platform::FontFaceLocation match;
    std::string utf8Family;
    try {
        utf8Family = WideToUtf8(family);
    } catch (...) {
        return nullptr;
    }
    if (!Platform::MatchFontFace(utf8Family, (style & STYLE_BOLD) != 0, (style & STYLE_ITALIC) != 0, match))
        return nullptr;
    std::wstring path;
    try {
        path = Utf8ToWide(match.path);
    } catch (...) {
        return nullptr;
    }
    // The system's answer counts only if its file and index were recorded by the scan. The pointer
    // refers into m_records and would dangle if that vector grew.
    for (const FontRecord& record : m_records)
        if (record.path == path && record.faceIndex == match.faceIndex)
            return &record;
    return nullptr;
}

TextRendererFontDB::FontRecord TextRendererFontDB::FindFont(const std::wstring& family, int32_t style) const
{
    const std::wstring lowerFamily = LowerCase(family);
    std::vector<FontRecord> candidates = Candidates(lowerFamily);
    const FontRecord* choice = SystemChoice(family, style);
    // Just the family is borrowed from the system's choice; the face is still picked by style
    // among that family's records, which include the choice itself.
    if (candidates.empty() && choice != nullptr && !choice->family.empty())
        candidates = Candidates(choice->family);  // the nearest installed family stands in
    if (candidates.empty()) {
        // The comparison stops the recursion: the second call passes exactly this name, so if it
        // finds nothing either, the empty record is returned.
        if (family != L"arial")
            return FindFont(L"arial", style);
        return FontRecord();
    }
    const int best = BestStyleMatch(candidates, style, choice);
    return best < 0 ? FontRecord() : candidates[static_cast<size_t>(best)];
}

}  // namespace OrvalisSDK
