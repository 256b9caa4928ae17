#include "core/system/CTempFolders.h"

#include "core/threads/CReadWriteMutex.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace OrvalisSDK {

namespace {

// Never destroyed: a stop may come while the process's statics are going.
CReadWriteMutex& Gate()
{
    static CReadWriteMutex* gate = new CReadWriteMutex;
    return *gate;
}

std::mutex& FoldersLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::set<std::string>& Folders()
{
    static std::set<std::string>* folders = new std::set<std::string>;
    return *folders;
}

thread_local int t_passes = 0;

}  // namespace

void CTempFolders::Register(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(FoldersLock());
    Folders().insert(folder);
}

void CTempFolders::Unregister(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(FoldersLock());
    Folders().erase(folder);
}

CTempFolders::Pass::Pass()
{
    if (t_passes++ == 0)
        Gate().LockShared();
}

CTempFolders::Pass::~Pass()
{
    if (--t_passes == 0)
        Gate().UnlockShared();
}

void CTempFolders::CloseAndRemoveAll()
{
    // A stop that lands inside a step of this very thread must not wait for itself.
    if (t_passes == 0)
        Gate().Lock();
    std::lock_guard<std::mutex> lock(FoldersLock());
    for (const std::string& folder : Folders()) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    Folders().clear();
}

}  // namespace OrvalisSDK
