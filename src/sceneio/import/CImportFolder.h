#pragma once
// The private folder (mode 0700) one import unpacks into, made in the temporary folder and
// removed with all it holds when the import ends. Its name says which process owns it
// ("quenbridge-import-<process id>-<process start>-XXXXXX"), so a later start can tell the
// folders of a process that was killed or crashed and remove them; while it exists it is among
// the folders a stop by signal removes.

#include <string>

namespace OrvalisSDK {

class CImportFolder {
public:
    CImportFolder();
    ~CImportFolder();
    CImportFolder(const CImportFolder&) = delete;
    CImportFolder& operator=(const CImportFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return m_path; }

    // Removes the import folders in tempFolder (the temporary folder when empty) whose owning
    // process no longer runs, and answers how many went. Only names of exactly this form that
    // are folders of this user go; symbolic links are never followed.
    static unsigned RemoveAbandoned(const std::string& tempFolder = std::string());
    // The name of this process's import folders up to the unique part ("quenbridge-import-<id>-<start>-").
    static std::string OwnPrefix();

private:
    std::string m_path;
};

}  // namespace OrvalisSDK
