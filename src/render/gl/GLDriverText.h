#pragma once
// The identification texts of the driver behind the GL context current on the calling
// thread, for the diagnostics and reports.

#include <string>

namespace OrvalisSDK {

// The driver's vendor and renderer texts. False, with text left as it was, when no
// context is current or the driver gives no text.
bool CurrentGLVendorText(std::wstring& text);
bool CurrentGLRendererText(std::wstring& text);

}  // namespace OrvalisSDK
