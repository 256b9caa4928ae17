/*
 * Asks fontconfig which font files are installed and which installed face best stands in for a
 * family and style. Both functions call FcInit first, build a pattern, pass it to the current
 * configuration (the null argument) and copy the strings they want before the owning pointers free
 * the fontconfig objects. Failures come back as an empty list or false.
 */
#include "platform/FontCatalogue.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace OrvalisSDK {
namespace Platform {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

std::vector<std::string> InstalledFontFiles()
{
    std::vector<std::string> files;
    if (!FcInit())
        return files;
    PatternPtr pattern(FcPatternCreate());
    // FcFontList fills in only the properties named here, so FC_FILE must be in the set for the
    // loop below to find a path.
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, nullptr));
    if (!pattern || !objects)
        return files;
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return files;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first: b, a, b becomes
    // a, b, b and then a, b.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

bool MatchFontFace(const std::string& family, bool bold, bool italic, FontFaceLocation& match)
{
    if (family.empty() || !FcInit())
        return false;
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return false;
    // The family goes in as a value, never parsed as a pattern text, so its characters
    // cannot add other properties to the request.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return false;
    // FcFontMatch expects the configuration's substitutions and then these defaults to be already
    // in the pattern.
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found || result != FcResultMatch)
        return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
        return false;
    int index = 0;
    if (FcPatternGetInteger(found.get(), FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    // match is written only after every check has passed, so a false return leaves it untouched.
    // The path is copied because file points into found.
    match.path = reinterpret_cast<const char*>(file);
    match.faceIndex = index & 0xFFFF;  // the upper bits name an instance of a variable face
    return true;
}

}  // namespace Platform
}  // namespace OrvalisSDK
