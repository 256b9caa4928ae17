/*
 * Splits a reference into fragment and file part, then turns the file part into a collapsed path.
 * The constructor works in a fixed order: cut at '#', strip the scheme, record the written form,
 * decode, unify the slashes, and resolve against the base folder. The static helpers do the path
 * work by text alone, except Absolute, which asks for the current folder.
 */
#include "threedio/collada/dom/CColladaUri.h"

#include "threedio/io/PathUtilities.h"

#include <cctype>
#include <unistd.h>
#include <vector>

namespace OrvalisSDK {

namespace {
// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i] != 0; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}
}  // namespace

CColladaUri::CColladaUri(const std::string& text, const std::string& baseFolder)
{
    // The cut comes before decoding, so an escaped %23 in a file name does not start a fragment.
    const size_t hash = text.find('#');
    std::string path = hash == std::string::npos ? text : text.substr(0, hash);
    if (hash != std::string::npos) {
        m_fragment = PercentDecode(text.substr(hash + 1));
    }
    if (StartsWithNoCase(path, "file://")) {
        path.erase(0, 7);  // file:///abs keeps its slash; file://host/... is not a local file
        if (!path.empty() && path[0] != '/') {
            path = "//" + path;
        }
    } else if (StartsWithNoCase(path, "file:")) {
        path.erase(0, 5);
    }
    m_written = path;
    path = PercentDecode(path);
    // Runs after decoding, so a backslash written as %5C becomes a separator too.
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A bare "#id" must leave here: Collapse turns an empty path into ".", and IsLocal relies on
    // m_path staying empty.
    if (path.empty()) {
        return;
    }
    // With baseFolder /p/models, "../tex/a.png" becomes /p/models/../tex/a.png and collapses to
    // /p/tex/a.png.
    if (path[0] != '/') {
        path = (baseFolder.empty() ? std::string(".") : baseFolder) + "/" + path;
    }
    m_path = Collapse(path);
}

std::string CColladaUri::FileName() const
{
    const size_t slash = m_path.rfind('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

std::string CColladaUri::PercentDecode(const std::string& text)
{
    return DecodePercentEscapes(text);
}

std::string CColladaUri::FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at position 0 is the root itself; cutting there would give an empty folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string CColladaUri::Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return Collapse(path);
    }
    char buffer[4096];
    // If the current folder cannot be obtained, "." stands in and the result stays relative.
    const std::string cwd =
        getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string(".");
    return Collapse(cwd + "/" + path);
}

std::string CColladaUri::Collapse(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." may cancel a named part but not an earlier "..": "../a/../../b" drops a,
            // keeps both remaining "..", and gives "../../b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        result += (i ? "/" : "") + parts[i];
    }
    return result.empty() ? std::string(".") : result;
}

}  // namespace OrvalisSDK
