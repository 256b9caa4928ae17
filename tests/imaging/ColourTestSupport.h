#pragma once
// Shared by the colour tests: no X server publishes a display profile while they run (so
// the display's profile is sRGB), and a Lab profile to convert to and from.

#include "imaging/colour/CColourProfile.h"
#include "platform/LcmsColour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace ColourTest {

class NoDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override { unsetenv("DISPLAY"); }
};

// Registered once for the whole test program, before any test runs.
inline ::testing::Environment* const kNoDisplay =
    ::testing::AddGlobalTestEnvironment(new NoDisplayEnvironment);

// The built-in Lab profile (D50).
inline std::unique_ptr<OrvalisSDK::CColourProfile> LabProfile()
{
    return std::make_unique<OrvalisSDK::CColourProfile>(OrvalisSDK::Platform::IccCreateLabProfile());
}

}  // namespace ColourTest
