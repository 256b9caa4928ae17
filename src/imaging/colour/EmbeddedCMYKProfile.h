#pragma once
// The built-in CMYK printing profile: an ICC version 2.2 output profile (device class
// printer, data space CMYK, connection space Lab, description "Basic CMYK") whose tables
// this program computes from a small model of four process inks on white paper. Its
// bytes depend on nothing but this code, so every build and run makes the same profile.

#include <cstdint>
#include <vector>

namespace OrvalisSDK {

// Computes the profile afresh (tens of milliseconds).
std::vector<std::uint8_t> BuildEmbeddedCMYKProfile();

// A copy of the profile, computed once per process on first use (thread-safe).
std::vector<std::uint8_t> CopyEmbeddedCMYKProfile();

}  // namespace OrvalisSDK
