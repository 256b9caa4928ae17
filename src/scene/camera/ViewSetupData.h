#pragma once
// How a model file asks to be presented: a camera, the view mode with the
// orbit camera's transforms, the mirror floor's reflection settings, the
// backdrop and the lighting environment. Filled by scene building while it
// imports, read by the view engine afterwards. Copied member by member; the
// backdrop image is shared by the copies.

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "scene/camera/CViewDesc.h"
#include "scene/maths/CMatrix.h"

#include <string>

namespace OrvalisSDK {

class CCanvas;

// Backdrop kinds of m_backdropType.
constexpr int kBackdropNone = 0;
constexpr int kBackdropColour = 1;
constexpr int kBackdropImage = 2;

class ViewSetupData {
public:
    ViewSetupData();
    ViewSetupData(const ViewSetupData&) = default;
    ViewSetupData& operator=(const ViewSetupData&) = default;
    virtual ~ViewSetupData();

    std::wstring Name() const { return environmentName; }
    CPtr<CCanvas> BackdropImage() const { return m_backdropImage; }
    void SetBackdropImage(const CPtr<CCanvas>& image) { m_backdropImage = image; }

    CMatrix floatingModeXform;   // all 0 until a file gives one
    CMatrix azimElevCamXform;    // identity
    CMatrix azimElevModelXform;  // identity
    bool m_hasCamera = false;
    CViewDesc m_camera;
    int viewMode = 0;  // 1 selects the orbit camera
    bool reflectiveTableEnabled = false;
    // No file key sets the fade flag and files often leave the other three
    // out, yet the view engine reads all four whenever a file switches the
    // floor on: they start at the rendering options' own defaults.
    bool m_fadeEnabled = true;
    float reflectionOpacity = 0.5F;
    float reflectionFadeSize = 1.2F;
    float reflectionFadePosition = 0.95F;
    int m_backdropType = kBackdropNone;
    std::wstring environmentName;
    Colour m_backdropColour;  // opaque white
    CPtr<CCanvas> m_backdropImage;
};

}  // namespace OrvalisSDK
