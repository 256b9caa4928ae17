#pragma once
// Where this system keeps colour profiles: the display's profile as the X server
// publishes it, and the shared folder of installed profiles.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace Platform {

// The bytes of the _ICC_PROFILE property of the default screen's root window, read over
// a connection of our own to displayName (null: the DISPLAY environment). Empty when
// there is no display, no such property, a property that is not 8-bit data, or one
// longer than maxBytes.
std::vector<std::uint8_t> DisplayIccProfileBytes(const char* displayName, std::size_t maxBytes);

// The folder of installed ICC profiles.
std::string SystemColourProfileFolder();

}  // namespace Platform
}  // namespace OrvalisSDK
