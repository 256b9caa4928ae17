/*
 * Starts the matrices and the backdrop colour explicitly; the other members rely on in-class
 * initialisers or default constructors.
 */
#include "scene/camera/ViewSetupData.h"

namespace OrvalisSDK {

ViewSetupData::ViewSetupData()
    : floatingModeXform(CMatrix::Zero()),
      azimElevCamXform(CMatrix::Identity()),
      azimElevModelXform(CMatrix::Identity()),
      m_backdropColour(kWhiteColour)
{}

ViewSetupData::~ViewSetupData() = default;

}  // namespace OrvalisSDK
