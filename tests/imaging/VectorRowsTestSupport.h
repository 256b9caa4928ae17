#pragma once
// A test fixture whose parameter says whether the kernels may use their vector rows: suites
// derived from it run each case with the vector rows this processor has and with the plain loops
// alone (the form a processor without them runs). The switch is reset to allowed afterwards.

#include <gtest/gtest.h>

#include <string>

#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace KernelTest {

class VectorRowsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Kernels::SetVectorRowsAllowed(GetParam()); }
    void TearDown() override { Kernels::SetVectorRowsAllowed(true); }
};

// Names the two runs in the test names.
inline std::string VectorRowsName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Vector" : "PlainLoops";
}

}  // namespace KernelTest
}  // namespace OrvalisSDK

// Runs every TEST_P of `suite` (derived from VectorRowsTest) both ways.
#define QUEN_VECTOR_ROWS_BOTH_WAYS(suite) \
    INSTANTIATE_TEST_SUITE_P(VectorRows, suite, ::testing::Bool(), ::OrvalisSDK::KernelTest::VectorRowsName)
