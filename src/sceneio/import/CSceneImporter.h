#pragma once

#include <cstdint>
#include <string>

#include "core/memory/CNonCopyable.h"
#include "core/memory/CPtr.h"
#include "core/reporting/CProgressReporter.h"

namespace OrvalisSDK {

class CMaterialResolver;
struct SceneImportData;

// Turns one model file into a scene. Result codes: 0 success, 1 failed, 2 missing file,
// 3 malformed content, 4 invalid request, 6 no import factory, 7 no importer for the extension,
// 10 wrong import-layer version, 11 temporary folder unusable.
class CSceneImporter : private CNonCopyable {
public:
    virtual ~CSceneImporter() = default;
    void RunImport(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                   CMaterialResolver* resolver);
    // The line of the last failed import, 0 when the importer gives none.
    virtual std::int32_t LastErrorLine() const { return 0; }
    // Why the last import failed, in words, when the importer knows more than its result says.
    virtual std::string LastErrorReason() const { return std::string(); }
    void SetProgress(const CPtr<CProgressReporter>& progress) { m_progress = progress; }

protected:
    virtual void Import(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                        CProgressReporter* progress, CMaterialResolver* resolver) = 0;
    virtual void Reset() = 0;

    CPtr<CProgressReporter> m_progress;
};

}  // namespace OrvalisSDK
