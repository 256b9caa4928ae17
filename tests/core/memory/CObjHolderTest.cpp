/*
 * Holds an object by value, clones it through the CHolder base, and checks that a derived object
 * is rejected instead of being cut down to its base part.
 */
#include "core/memory/CObjHolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace OrvalisSDK {
namespace {

struct HeldBase {
    virtual ~HeldBase() = default;
    int value = 1;
};
struct HeldDerived : HeldBase {
    int more = 2;
};

TEST(ObjHolder, ClonesAreIndependentAndSlicingIsRefused)
{
    CObjHolder<HeldBase> holder{HeldBase()};
    std::unique_ptr<CHolder> clone(holder.Clone());
    // Changing the clone to 5 must leave the original at 1, so Clone has to copy the held object.
    static_cast<HeldBase*>(clone->Object())->value = 5;
    EXPECT_EQ(1, holder.Held().value);

    const HeldDerived derived;
    try {
        CObjHolder<HeldBase> sliced(derived);
        FAIL() << "a derived object was accepted";
    } catch (const CObjectSliced& e) {
        EXPECT_STREQ("Copying object loses information (slicing)", e.what());
        EXPECT_EQ("bad cast", e.Message());
        EXPECT_EQ(typeid(HeldDerived), e.From());
        EXPECT_EQ(typeid(HeldBase), e.To());
    }
}

}  // namespace
}  // namespace OrvalisSDK
