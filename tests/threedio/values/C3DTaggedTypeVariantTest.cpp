/*
 * Checks how a named value of variable type converts between integers, floating point numbers,
 * booleans and text. Each test sets the fixture's one value again and again and reads it through
 * several getters, so a new Set has to replace both the type and the content of the one before.
 * The expected numbers fix what happens at the edges, where a value does not fit the type asked
 * for.
 */
#include "ThreedioTestSupport.h"

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

class VariantTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    C3DTaggedTypeVariant* value = factory->CreateTaggedTypeVariant();
    ~VariantTest() override { factory->DestroyTaggedTypeVariant(value); }
};

TEST_F(VariantTest, NewValueConvertsToNothing)
{
    EXPECT_EQ(value->GetType(), C3DTaggedTypeVariant::TTV_NONE);
    EXPECT_EQ(value->GetName(), nullptr);
    EXPECT_EQ(value->GetText(), nullptr);
    EXPECT_EQ(value->GetUInt32(), 0u);
    EXPECT_FALSE(value->GetBool());
}

TEST_F(VariantTest, IntegersWidenWithTheirSignedness)
{
    value->Set("k", std::int32_t(-1));
    // The 32 bits of -1 read as unsigned give 4294967295, while the 64-bit getter below extends
    // the sign and keeps -1.
    EXPECT_EQ(value->GetUInt32(), 4294967295u);
    EXPECT_STREQ(value->GetText(), "-1");
    EXPECT_EQ(value->GetInt64(), -1);
    value->Set("k", std::uint64_t(4294967296u));
    // The value is 2 to the power of 32. The boolean looks at all 64 bits, but the low 32 bits are
    // zero.
    EXPECT_TRUE(value->GetBool());
    EXPECT_EQ(value->GetUInt32(), 0u);
    value->Set("k", std::uint32_t(4000000000u));
    // Read as a signed 32-bit number, this would be -294967296, so the widening must follow the
    // stored unsigned type.
    EXPECT_EQ(value->GetInt64(), 4000000000);
}

TEST_F(VariantTest, StringsParseLikeTheCLibrary)
{
    struct Case {
        const char* text;
        bool asBool;
        std::int32_t asInt;
        double asDouble;
    } cases[] = {
        {"TRUE", true, 0, 0},
        {"false", false, 0, 0},
        {"2", true, 2, 2},
        {"abc", false, 0, 0},
        {"1.9", true, 1, 1.9},
        {"  -7x", true, -7, -7},
        {"0.5", false, 0, 0.5},
        // Digits beyond 64 bits saturate instead of overflowing.
        {"99999999999999999999999", true, -1, 1e23},
    };
    for (const Case& c : cases) {
        value->Set("k", c.text);
        EXPECT_EQ(value->GetBool(), c.asBool) << c.text;
        // The long row of digits gives -1 because it saturates at a 64-bit limit, whose low 32
        // bits are all set.
        EXPECT_EQ(value->GetInt32(), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(value->GetDouble(), c.asDouble) << c.text;
    }
}

TEST_F(VariantTest, FloatsTruncateAndFormat)
{
    value->Set("k", 0.1f);
    // The float is widened to double before formatting, so 16 significant digits show its rounding
    // error.
    EXPECT_STREQ(value->GetText(), "0.1000000014901161");
    value->Set("k", 0.5);
    EXPECT_FALSE(value->GetBool());
    value->Set("k", -2.7);
    EXPECT_EQ(value->GetInt32(), -2);
    // Truncation gives -2, which wraps to 4294967296 - 2.
    EXPECT_EQ(value->GetUInt32(), 4294967294u);
    // Values outside the integer range and NaN convert without undefined behaviour.
    value->Set("k", 1e300);
    // A double that is too large is clamped to the range of the target type, whereas a 64-bit
    // integer is cut to its low bits.
    EXPECT_EQ(value->GetInt32(), INT32_MAX);
    value->Set("k", std::nan(""));
    EXPECT_EQ(value->GetInt64(), 0);
    value->Set("k", true);
    EXPECT_STREQ(value->GetText(), "1");
}

TEST_F(VariantTest, CopyToCarriesNameTypeAndValue)
{
    C3DTaggedTypeVariant* other = factory->CreateTaggedTypeVariant();
    value->Set("size", std::uint64_t(7));
    value->CopyTo(other);
    EXPECT_STREQ(other->GetName(), "size");
    EXPECT_EQ(other->GetType(), C3DTaggedTypeVariant::TTV_UINT64);
    EXPECT_EQ(other->GetUInt64(), 7u);
    // Setting a value from its own name and text keeps them.
    other->Set("x", "y");
    // Both arguments may point into the value's own storage, so Set must not release the old
    // strings before it has copied them.
    other->Set(other->GetName(), other->GetText());
    EXPECT_STREQ(other->GetName(), "x");
    EXPECT_STREQ(other->GetText(), "y");
    factory->DestroyTaggedTypeVariant(other);
}

}  // namespace
