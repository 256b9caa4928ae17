#pragma once
// Path handling of the import layer. Paths are UTF-8; this build's separator is "/", and a
// backslash is read as a separator too (model files written on Windows use it).

#include <string>

namespace OrvalisSDK {

char PathSeparator();
void ToPlatformSeparators(std::string& path);
// False when the path begins with a separator or its second character is ":".
bool IsRelativePath(const char* path);
// In place: separators unified, one trailing separator dropped, cut at the last separator
// (no separator: empty).
void FolderOfPath(std::string& path);
// In place: "." components dropped, ".." drops the component before it; a leading ".." leaves
// a lone separator.
void CollapsePath(std::string& path);
// folder + "/" + name, collapsed.
std::string JoinPath(const std::string& folder, const std::string& name);
std::string CollapsePathString(const std::string& path);
unsigned CurrentProcessId();
// "%" and two hexadecimal digits become the byte they denote; anything else stays.
std::string DecodePercentEscapes(const std::string& text);

// The one rule for every file a model names (material libraries, textures, documents of a
// package): the name must be relative, is joined to fromFolder and collapsed, and must stay
// inside rootFolder (the top-level model's folder; empty for the current folder). fromFolder
// lies inside rootFolder. Fills out and answers true when it does. The name is taken as it is.
bool ContainPath(const std::string& rootFolder, const std::string& fromFolder, const std::string& name,
                 std::string& out);
// ContainPath of the name as written; when that names no file, of the name with its %XX
// escapes decoded, so a file whose real name holds "%41" is still found. Each try is held to
// the rule on its own. When neither names a file, the written name's path (if contained).
// Files found this way are opened as they are, never decoded once more.
bool ResolveContainedPath(const std::string& rootFolder, const std::string& fromFolder, const char* name,
                          std::string& out);

}  // namespace OrvalisSDK
