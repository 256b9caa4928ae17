#pragma once

#include <string>

namespace OrvalisSDK {

// A reference written in a document (an image's init_from, an instance's url): a file part and a
// fragment. The file part is decoded (%XX, a file: scheme) and, when relative, taken against the
// document's folder; ".." and "." are collapsed lexically. Whether the file may be opened is the
// importer's decision, not this class's.
class CColladaUri {
public:
    CColladaUri() = default;
    // text as written; baseFolder is the folder of the document that holds it (no trailing slash needed).
    CColladaUri(const std::string& text, const std::string& baseFolder);

    // No file part: the reference names something inside the same document.
    bool IsLocal() const { return m_path.empty(); }
    const std::string& Path() const { return m_path; }
    const std::string& Fragment() const { return m_fragment; }
    // The file part as written, scheme removed but not yet decoded or resolved: what containment
    // rules judge.
    const std::string& WrittenPath() const { return m_written; }
    // The last component of the path.
    std::string FileName() const;

    static std::string PercentDecode(const std::string& text);
    // Folder part of a path (no trailing slash); "." for a bare name.
    static std::string FolderOf(const std::string& path);
    // Collapses "." and ".." and doubled slashes; a ".." above the root of an absolute path is dropped,
    // above the start of a relative one kept.
    static std::string Collapse(const std::string& path);
    // The path taken against the current folder when relative, collapsed.
    static std::string Absolute(const std::string& path);

private:
    std::string m_path;
    std::string m_fragment;
    std::string m_written;
};

}  // namespace OrvalisSDK
