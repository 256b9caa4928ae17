/*
 * Chooses an importer by file extension and runs one import with it. Register and Create both
 * reduce their argument with SceneImporterKey, so a creator registered as "OBJ" or ".obj" is found
 * for "scene.Obj".
 */
#include "sceneio/import/CSceneImporterFactory.h"

#include <cwctype>

#include "sceneio/import/SceneImportData.h"

namespace OrvalisSDK {

namespace {

std::wstring Trim(const std::wstring& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

std::wstring SceneImporterKey(const std::wstring& name)
{
    std::wstring key = Trim(name);
    // Only the file name counts: a dot in a folder's name says nothing about the file.
    const size_t slash = key.find_last_of(L"/\\");
    // For "parts.v2/Cube" the file is "Cube", which has no dot, so the key is "cube" and not
    // "v2/cube". A name ending in a dot gives an empty key.
    const std::wstring file = slash == std::wstring::npos ? key : key.substr(slash + 1);
    const size_t dot = file.rfind(L'.');
    if (dot != std::wstring::npos)
        key = Trim(file.substr(dot + 1));
    else if (slash != std::wstring::npos)
        key = file;
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return key;
}

bool CSceneImporterFactory::Register(const std::wstring& name, const Creator& creator)
{
    const std::wstring key = SceneImporterKey(name);
    const bool replaced = m_creators.count(key) != 0;
    // The last creator registered under a key wins.
    m_creators[key] = creator;
    return replaced;
}

CPtr<CSceneImporter> CSceneImporterFactory::Create(const std::wstring& name) const
{
    const auto it = m_creators.find(SceneImporterKey(name));
    // An empty creator is treated like an unknown key, since calling an empty std::function
    // throws.
    return it == m_creators.end() || !it->second ? CPtr<CSceneImporter>() : it->second();
}

void CSceneImporterFactory::Import(std::int32_t& result, const std::wstring& path, SceneImportData& target,
                                   CMaterialResolver* resolver, const CPtr<CProgressReporter>& progress,
                                   std::int32_t* errorLine, std::string* errorReason) const
{
    CPtr<CSceneImporter> importer = Create(path);
    if (!importer) {
        // errorLine and errorReason are left as the caller set them on this path.
        result = 7;
        return;
    }
    if (progress)
        importer->SetProgress(progress);
    importer->RunImport(result, path, target, resolver);
    // The importer lives only for this call, so its error details are copied out here; success
    // always gives 0 and an empty reason.
    if (errorLine)
        *errorLine = result == 0 ? 0 : importer->LastErrorLine();
    if (errorReason)
        *errorReason = result == 0 ? std::string() : importer->LastErrorReason();
}

}  // namespace OrvalisSDK
