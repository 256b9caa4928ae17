#include "sceneio/import/CImportFolder.h"

#include "core/system/CTempFolders.h"
#include "core/system/SystemInformation.h"
#include "core/text/Strings.h"
#include "platform/ProcessIdentity.h"
#include "platform/SystemInfo.h"
#include "threedio/io/FileSystemUtilities.h"

#include <cctype>
#include <filesystem>
#include <vector>

namespace OrvalisSDK {

namespace {

const char kPrefix[] = "quenbridge-import-";
constexpr std::size_t kUniqueLength = 6;  // what mkdtemp puts in place of XXXXXX

std::string TempFolder()
{
    std::string folder = WideToUtf8(TempFolderPath());
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The digits of name from position at up to a '-' (taken too); false when there are none or
// the number does not fit.
bool ReadNumber(const std::string& name, std::size_t& at, std::uint64_t& number)
{
    const std::size_t start = at;
    number = 0;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) {
        const std::uint64_t digit = std::uint64_t(name[at] - '0');
        if (number > (UINT64_MAX - digit) / 10)
            return false;
        number = number * 10 + digit;
        ++at;
    }
    if (at == start || at >= name.size() || name[at] != '-')
        return false;
    ++at;
    return true;
}

// The owner named by an import folder's name, when the name has exactly the form this class gives.
bool ParseOwner(const std::string& name, std::uint64_t& processId, std::uint64_t& startTime)
{
    const std::size_t prefix = sizeof kPrefix - 1;
    if (name.compare(0, prefix, kPrefix) != 0)
        return false;
    std::size_t at = prefix;
    if (!ReadNumber(name, at, processId) || !ReadNumber(name, at, startTime))
        return false;
    if (name.size() - at != kUniqueLength)
        return false;
    for (std::size_t i = at; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace

std::string CImportFolder::OwnPrefix()
{
    // Asked each time: a child made by fork is a process of its own.
    const std::uint64_t id = Platform::CurrentProcessId();
    return kPrefix + std::to_string(id) + "-" + std::to_string(Platform::ProcessStartTime(id)) + "-";
}

CImportFolder::CImportFolder()
{
    const std::string base = TempFolder();
    if (base.empty())
        return;
    // Made and listed in one step, so a stop by signal either sees it listed or finds none.
    const CTempFolders::Pass pass;
    m_path = MakePrivateTempFolder(base, OwnPrefix().c_str());
    if (!m_path.empty())
        CTempFolders::Register(m_path);
}

CImportFolder::~CImportFolder()
{
    if (m_path.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    CTempFolders::Unregister(m_path);
}

unsigned CImportFolder::RemoveAbandoned(const std::string& tempFolder)
{
    const std::string folder = tempFolder.empty() ? TempFolder() : tempFolder;
    if (folder.empty())
        return 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return 0;
    std::vector<std::string> abandoned;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::uint64_t processId = 0, startTime = 0;
        if (!ParseOwner(name, processId, startTime) || Platform::ProcessRuns(processId, startTime))
            continue;
        abandoned.push_back(entry.path().string());
    }
    unsigned removed = 0;
    for (const std::string& path : abandoned) {
        // The folder itself, not what a link of that name points to, and only one of this user's.
        if (!Platform::IsOwnDirectory(path))
            continue;
        std::filesystem::remove_all(path, error);
        removed += error ? 0 : 1;
    }
    return removed;
}

}  // namespace OrvalisSDK
