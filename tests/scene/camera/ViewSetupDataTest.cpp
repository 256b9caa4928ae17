/*
 * Checks the default values and the copying of plain settings records: a view setup, transparency
 * settings and a printable area. Where a copy is under test, some fields are first moved away from
 * their initial values and then compared one by one. Copies carry the values along, while the
 * backdrop image stays one object that they share through its pointer.
 */
#include "scene/camera/ViewSetupData.h"

#include "imaging/canvas/CCanvasU8.h"
#include "scene/settings/PrintableAreaData.h"
#include "scene/settings/TranspSettingsData.h"

#include <gtest/gtest.h>

namespace OrvalisSDK {
namespace {

TEST(ViewSetupData, DefaultsIncludeTheFadeSettingsNoFileSets)
{
    const ViewSetupData data;
    EXPECT_TRUE(CMatrix::Equals(data.floatingModeXform, CMatrix::Zero()));
    EXPECT_TRUE(CMatrix::Equals(data.azimElevCamXform, CMatrix::Identity()));
    EXPECT_TRUE(CMatrix::Equals(data.azimElevModelXform, CMatrix::Identity()));
    EXPECT_FALSE(data.m_hasCamera);
    EXPECT_EQ(data.viewMode, 0);
    EXPECT_FALSE(data.reflectiveTableEnabled);
    EXPECT_EQ(data.m_backdropType, kBackdropNone);
    EXPECT_TRUE(data.Name().empty());
    EXPECT_TRUE(data.BackdropImage().IsNull());
    EXPECT_EQ(data.m_backdropColour.ColourSpace(), CLR_RGB);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(data.m_backdropColour.Channel(i), 1.0F);
    EXPECT_FLOAT_EQ(data.m_backdropColour.Alpha(), 1.0F);
    // Read by the view engine whenever a file switches the floor on.
    EXPECT_TRUE(data.m_fadeEnabled);
    EXPECT_FLOAT_EQ(data.reflectionOpacity, 0.5F);
    EXPECT_FLOAT_EQ(data.reflectionFadeSize, 1.2F);
    EXPECT_FLOAT_EQ(data.reflectionFadePosition, 0.95F);
}

TEST(ViewSetupData, CopiesShareTheBackdropImage)
{
    ViewSetupData data;
    const CPtr<CCanvas> image(new CCanvasU8(2, 2, 3, 0));
    data.SetBackdropImage(image);
    data.environmentName = L"studio";
    data.m_hasCamera = true;
    data.m_camera.SetFov(30.0F);

    // Declared first and assigned afterwards so that the assignment operator runs; initialising it
    // in the declaration would call the copy constructor, which the last check covers with a
    // temporary.
    ViewSetupData copy;
    copy = data;
    EXPECT_EQ(copy.BackdropImage(), image);
    // Name() returns the environmentName field set above.
    EXPECT_EQ(copy.Name(), L"studio");
    EXPECT_TRUE(copy.m_hasCamera);
    EXPECT_FLOAT_EQ(copy.m_camera.Fov(), 30.0F);
    EXPECT_EQ(ViewSetupData(data).BackdropImage(), image);
}

TEST(ImportSettingRecords, DefaultsAndMemberwiseCopies)
{
    const TranspSettingsData transparency;
    EXPECT_EQ(transparency.m_accuracy, 1);
    EXPECT_EQ(transparency.m_antialiasMode, 2);

    PrintableAreaData area(L"lid");
    EXPECT_EQ(area.m_userVisibleName, L"lid");
    EXPECT_EQ(area.m_hSizeMM, 0.0F);
    EXPECT_FALSE(area.m_substrateMatches);
    EXPECT_FALSE(area.m_transform.m_present);
    // The front matrix is the identity even though no transform is present.
    EXPECT_EQ(area.m_transform.m_frontMatrix, PrintAreaTransform::IdentityMatrix());

    // Changed before the copy is made, so the copy must take the current values and not those of a
    // fresh record.
    area.m_substrate.m_name = L"board";
    area.m_substrate.m_kind = kSubstrateKindMaterial;
    area.m_transform.m_backMatrix.fill(0.0F);
    const PrintableAreaData copy = area;
    EXPECT_EQ(copy.m_substrate.m_name, L"board");
    EXPECT_EQ(copy.m_substrate.m_kind, kSubstrateKindMaterial);
    EXPECT_EQ(copy.m_transform.m_backMatrix, area.m_transform.m_backMatrix);
}

}  // namespace
}  // namespace OrvalisSDK
