/*
 * Turns a file name found in a model into a path that stays inside a root folder.
 * ResolveContainedPath runs ContainPath on the name as written and, if that leads to no file, on
 * its percent-decoded form. ContainPath works on lists of components rather than on text. The disk
 * is asked only through GetPathStatus, to choose between the two spellings. CollapsePath and
 * JoinPath do plain text joining and make no containment check.
 */
#include "threedio/io/PathUtilities.h"

#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/TextUtilities.h"

#include <unistd.h>
#include <vector>

namespace OrvalisSDK {

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Components of a path with "." dropped and ".." applied; ".." that would rise above the
// path's start is kept, so the caller can tell that the path leaves its start.
struct CPathComponents {
    bool absolute = false;
    std::vector<std::string> parts;
};

// "a/./b/../c" gives a, c; "../x" keeps its ".."; "/../x" gives x with absolute set.
CPathComponents SplitComponents(const std::string& path)
{
    CPathComponents result;
    result.absolute = !path.empty() && IsSeparator(path[0]);
    std::vector<std::string> tokens;
    SplitString(path.c_str(), "/\\", false, tokens);
    for (const std::string& token : tokens) {
        if (token == ".")
            continue;
        // A ".." cancels only a real name. One already kept must stay, or "../.." would collapse
        // to nothing.
        if (token == ".." && !result.parts.empty() && result.parts.back() != "..")
            result.parts.pop_back();
        else if (token == ".." && result.absolute)
            continue;  // the root's parent is the root
        else
            result.parts.push_back(token);
    }
    return result;
}

}  // namespace

char PathSeparator()
{
    return '/';
}

void ToPlatformSeparators(std::string& path)
{
    ReplaceChar(path, '\\', '/');
}

bool IsRelativePath(const char* path)
{
    if (!path || !*path)
        return true;
    if (IsSeparator(path[0]))
        return false;
    // Index 1 is readable because the text is not empty; for a one-character name it is the
    // terminator.
    return path[1] != ':';
}

// "a/b/" and "a/b" both give "a"; "/a" gives an empty string, as the cut falls at index 0.
void FolderOfPath(std::string& path)
{
    ToPlatformSeparators(path);
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        path.clear();
    else
        path.resize(cut);
}

// Copies characters into built and tests for "." and ".." only where a component starts, so "..a"
// is an ordinary name. For "a/b/../c", built is "a/b/" at the "..", FolderOfPath cuts it to "a",
// the separator is put back and the result is "a/c". Empty components stay: "a//b" is unchanged.
void CollapsePath(std::string& path)
{
    std::string source = path;
    ToPlatformSeparators(source);
    std::string built;
    std::size_t i = 0;
    bool componentStart = true;
    while (i < source.size()) {
        if (componentStart) {
            const std::size_t end = source.find('/', i);
            const std::size_t length = (end == std::string::npos ? source.size() : end) - i;
            const std::size_t skip = length + (end == std::string::npos ? 0 : 1);
            if (length == 1 && source[i] == '.') {
                i += skip;
                continue;
            }
            if (length == 2 && source[i] == '.' && source[i + 1] == '.') {
                FolderOfPath(built);
                built += '/';
                i += skip;
                continue;
            }
        }
        built += source[i];
        componentStart = source[i] == '/';
        ++i;
    }
    path = built;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string joined = folder + "/" + name;
    CollapsePath(joined);
    return joined;
}

std::string CollapsePathString(const std::string& path)
{
    std::string copy = path;
    CollapsePath(copy);
    return copy;
}

unsigned CurrentProcessId()
{
    return static_cast<unsigned>(getpid());
}

std::string DecodePercentEscapes(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound lets an escape end the text, while a cut-short one such as "%4" is copied as
        // it stands.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // The loop's own step passes the third character. Decoded bytes are not scanned again,
            // so "%2541" becomes "%41".
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// With root "models", from "models/car" and name "../tex/a.png", the target becomes models, tex,
// a.png. out is written only on success.
bool ContainPath(const std::string& rootFolder, const std::string& fromFolder, const std::string& name,
                 std::string& out)
{
    // An escaped NUL would cut the name short where the file system reads it.
    if (name.empty() || name.find('\0') != std::string::npos || !IsRelativePath(name.c_str()))
        return false;
    const CPathComponents root = SplitComponents(rootFolder);
    const CPathComponents from = SplitComponents(fromFolder);
    CPathComponents target = from;
    std::vector<std::string> tokens;
    SplitString(name.c_str(), "/\\", false, tokens);
    for (const std::string& token : tokens) {
        if (token == ".")
            continue;
        if (token == "..") {
            // Tested before each step up, so a name that leaves the root and comes back, such as
            // "../models/a" from "models", is refused too.
            if (target.parts.size() <= root.parts.size())
                return false;
            target.parts.pop_back();
        } else {
            target.parts.push_back(token);
        }
    }
    // The target must lie deeper than the root; a name that resolves to the root itself is
    // refused.
    if (target.absolute != root.absolute || target.parts.size() <= root.parts.size())
        return false;
    // Whole components are compared, so "models2" does not pass for "models".
    for (std::size_t i = 0; i < root.parts.size(); ++i)
        if (target.parts[i] != root.parts[i])
            return false;
    // A ".." can still be here when fromFolder itself rises above its start, for example with an
    // empty root.
    for (std::size_t i = root.parts.size(); i < target.parts.size(); ++i)
        if (target.parts[i] == "..")
            return false;
    out = target.absolute ? "/" : "";
    for (std::size_t i = 0; i < target.parts.size(); ++i) {
        if (i)
            out += '/';
        out += target.parts[i];
    }
    return true;
}

bool ResolveContainedPath(const std::string& rootFolder, const std::string& fromFolder, const char* name,
                          std::string& out)
{
    if (!name)
        return false;
    std::string written;
    const bool writtenContained = ContainPath(rootFolder, fromFolder, name, written);
    const std::string decodedName = DecodePercentEscapes(name);
    bool isFolder = false;
    const auto isFile = [&isFolder](const std::string& path) {
        return GetPathStatus(path, isFolder) && !isFolder;
    };
    // Decoding is tried only when it changes the name and the written form is refused or is no
    // file.
    if (decodedName != name && (!writtenContained || !isFile(written))) {
        std::string decoded;
        // If the written path is contained, the decoded one replaces it only when it is a file. If
        // not, the decoded path is accepted even when nothing exists there yet.
        if (ContainPath(rootFolder, fromFolder, decodedName, decoded) &&
            (!writtenContained || isFile(decoded))) {
            out = decoded;
            return true;
        }
    }
    if (writtenContained)
        out = written;
    return writtenContained;
}

}  // namespace OrvalisSDK
