#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/memory/CPtr.h"
#include "core/reporting/CProgressReporter.h"
#include "sceneio/import/CSceneImporter.h"

namespace OrvalisSDK {

class CMaterialResolver;
struct SceneImportData;

// The key of a file name or an extension: the trimmed, lower-cased text after the file
// name's last dot (folders are not looked at), or the whole trimmed name without a dot.
std::wstring SceneImporterKey(const std::wstring& name);

// Scene importers by file extension; a fresh importer per file.
class CSceneImporterFactory {
public:
    using Creator = std::function<CPtr<CSceneImporter>()>;

    // True when a creator under the same key was replaced.
    bool Register(const std::wstring& name, const Creator& creator);
    CPtr<CSceneImporter> Create(const std::wstring& name) const;
    // 7 when no creator reads the file's extension, else the importer's result; on failure the
    // line and the importer's own words, where it gives them.
    void Import(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                CMaterialResolver* resolver, const CPtr<CProgressReporter>& progress,
                std::int32_t* errorLine = nullptr, std::string* errorReason = nullptr) const;

private:
    std::map<std::wstring, Creator> m_creators;
};

}  // namespace OrvalisSDK
