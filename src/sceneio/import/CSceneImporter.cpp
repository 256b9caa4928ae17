/*
 * Wraps a derived importer's Import with the steps common to every format: the file check, a
 * cleared importer and target, and the end of progress reporting.
 */
#include "sceneio/import/CSceneImporter.h"

#include <filesystem>

#include "core/reporting/CNullProgressReporter.h"
#include "core/text/Strings.h"
#include "sceneio/import/SceneImportData.h"

namespace OrvalisSDK {

void CSceneImporter::RunImport(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                               CMaterialResolver* resolver)
{
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(WideToUtf8(path)), error);
    // Any failure to query the path counts as missing; the target keeps its old content then.
    if (error || status.type() == std::filesystem::file_type::not_found) {
        result = 2;
        return;
    }
    Reset();
    target = SceneImportData();
    CNullProgressReporter none(0);
    Import(result, path, target, m_progress ? m_progress.Get() : &none, resolver);
    if (m_progress) {
        // A failed import still finishes its progress unless it was aborted or cancelled.
        if (!m_progress->Aborted() && !m_progress->Cancelled())
            m_progress->Finish();
        m_progress->Reset();
    }
}

}  // namespace OrvalisSDK
