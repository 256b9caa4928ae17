#pragma once

#include <string>
#include <vector>

#include "core/memory/CPtr.h"
#include "scene/camera/ViewSetupData.h"
#include "scene/graph/CSceneNode.h"
#include "scene/settings/PrintableAreaData.h"
#include "scene/settings/TranspSettingsData.h"

namespace OrvalisSDK {

// A texture file the materials name that could not be opened or decoded, or another file the
// model names that could not be read: its name as the file gives it, why in a few words where
// that is known (else empty), and what kind of file it is ("texture file" for the images).
struct UnusableImage {
    std::string name;
    std::string reason;
    std::string kind = "texture file";
};

// What one import hands back: the scene's root and the settings the file carries.
struct SceneImportData {
    CPtr<CSceneNode> m_root;
    std::vector<PrintableAreaData> m_printableAreas;
    ViewSetupData m_viewSetup;
    TranspSettingsData m_transparency;
    std::wstring m_extras;
    // Why the import failed, in one line, when the importer knows more than its result code.
    std::string m_failureReason;
    // Texture files the materials name that could not be opened or decoded (as the file names them).
    std::vector<UnusableImage> m_unusableImages;
};

}  // namespace OrvalisSDK
