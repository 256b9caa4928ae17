/*
 * Checks that the scoped guard gives the render lock back during stack unwinding, and that a
 * nested guard on the same thread is refused at once and leaves the outer hold intact.
 */
#include "render/frame/CRenderLock.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "RenderTestSupport.h"

namespace OrvalisSDK {
namespace {

// Only its address is used: the guard records it as the holder.
CRenderThread* LockOwner(int which)
{
    // Two elements give two distinct owners, so which must be 0 or 1.
    static int storage[2];
    return reinterpret_cast<CRenderThread*>(&storage[which]);
}

TEST(RenderLockGuard, HoldsForItsScopeAndReleasesWhenSomethingThrows)
{
    try {
        const CRenderLockGuard guard(LockOwner(0));
        ASSERT_TRUE(guard.MayDrain());
        EXPECT_TRUE(CRenderLock::Instance()->HeldByCallingThread());
        throw std::runtime_error("outside any command's try");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(CRenderLock::Instance()->HeldByCallingThread());
}

TEST(RenderLockGuard, ASecondGuardOnTheSameThreadIsRefusedAndReleasesNothing)
{
    RenderTest::LogRecorder recorder;
    const CRenderLockGuard outer(LockOwner(0));
    {
        // The owner differs but the thread is the same; waiting here would hang forever.
        const CRenderLockGuard inner(LockOwner(1));
        EXPECT_FALSE(inner.MayDrain());
    }
    EXPECT_TRUE(CRenderLock::Instance()->HeldByCallingThread());
    EXPECT_FALSE(recorder.assertions.empty());
}

}  // namespace
}  // namespace OrvalisSDK
