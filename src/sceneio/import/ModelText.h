#pragma once

#include <string>

namespace OrvalisSDK {

// A text of a model file as a wide string: UTF-8, or byte by byte as Latin-1 when it is not
// valid UTF-8 (older files), so a name never fails an import.
std::wstring ModelTextToWide(const std::string& text);

}  // namespace OrvalisSDK
