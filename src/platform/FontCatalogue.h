#pragma once
// The fonts installed on the machine, as the system's font configuration knows them, and
// its choice of the best installed face for a family that may not be installed.
// Plain std types only; safe from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace Platform {

struct FontFaceLocation {
    std::string path;  // the font file, as the file system names it
    int32_t faceIndex = 0;
};

// Every font file the configuration lists, each once, sorted by path so the order does not
// depend on the configuration's caches. Empty when no configuration can be loaded.
std::vector<std::string> InstalledFontFiles();

// The installed face the configuration prefers for the family and style (its usual
// substitution rules, so an absent family gets its nearest installed relative). False when
// nothing is installed or the family is empty.
bool MatchFontFace(const std::string& family, bool bold, bool italic, FontFaceLocation& match);

}  // namespace Platform
}  // namespace OrvalisSDK
