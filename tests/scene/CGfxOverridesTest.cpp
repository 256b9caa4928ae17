/*
 * Checks the tags a created override set derives from its surroundings, the fallback of capability
 * lookups, and the value semantics of copies.
 */
#include "scene/CGfxOverrides.h"

#include <gtest/gtest.h>

namespace OrvalisSDK {
namespace {

TEST(GfxOverrides, CreateTagsThePlatformAndTheGLDescription)
{
    const CGfxOverrides overrides = CGfxOverrides::Create();
    EXPECT_TRUE(overrides.Tags().Contains(L"pc"));
    EXPECT_TRUE(overrides.Tags().Contains(L"linux"));
    // Both words must occur in the GL description, so this passes only under Mesa's llvmpipe
    // renderer.
    EXPECT_TRUE(overrides.Tags().Contains(L"llvmpipe"));  // lower-cased words of the renderer
    EXPECT_TRUE(overrides.Tags().Contains(L"mesa"));
    // Nothing fills the table: every capability keeps its probed value.
    EXPECT_EQ(1.0, overrides.GetValue("CUBEMAP", 1.0));
    EXPECT_EQ(1e-7, overrides.GetValue("DEPTH_PEEL_FUDGE", 1e-7));
}

TEST(GfxOverrides, NamesMatchInAnyCaseAndCopiesAreIndependent)
{
    CGfxOverrides a;
    a.SetValue("Max_Texture_Size", 512.0);
    CGfxOverrides b = a;
    b.SetValue("MAX_TEXTURE_SIZE", 64.0);
    EXPECT_EQ(512.0, a.GetValue("MAX_TEXTURE_SIZE", 0.0));
    EXPECT_EQ(64.0, b.GetValue("max_texture_size", 0.0));
    // A null name matches no entry and yields the caller's fallback.
    EXPECT_EQ(3.0, a.GetValue(nullptr, 3.0));
}

}  // namespace
}  // namespace OrvalisSDK
