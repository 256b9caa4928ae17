#include "core/memory/CObjHolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace OrvalisSDK {
namespace {

struct Base {
    virtual ~Base() = default;
    int value = 1;
};
struct Derived : Base {
    int more = 2;
};

TEST(ObjHolder, ClonesAreIndependentAndSlicingIsRefused)
{
    CObjHolder<Base> holder{Base()};
    std::unique_ptr<CHolder> clone(holder.Clone());
    static_cast<Base*>(clone->Object())->value = 5;
    EXPECT_EQ(1, holder.Held().value);

    const Derived derived;
    try {
        CObjHolder<Base> sliced(derived);
        FAIL() << "a derived object was accepted";
    } catch (const CObjectSliced& e) {
        EXPECT_STREQ("Copying object loses information (slicing)", e.what());
        EXPECT_EQ("bad cast", e.Message());
        EXPECT_EQ(typeid(Derived), e.From());
        EXPECT_EQ(typeid(Base), e.To());
    }
}

}  // namespace
}  // namespace OrvalisSDK
