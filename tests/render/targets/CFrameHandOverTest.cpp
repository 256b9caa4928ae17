#include "render/targets/CFrameHandOver.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "RenderTestSupport.h"
#include "platform/GLContextHelper.h"
#include "render/targets/CRenderWindow.h"
#include "support/XvfbServer.h"

namespace OrvalisSDK {
namespace {

using RenderTest::Rgb;
using TestSupport::XvfbServer;

// A frame's target that counts its presents and notes whether one came while the rendering
// side was writing the frame.
class CountingTarget : public CRenderTarget {
public:
    bool IsValid() override { return true; }
    int32_t Attach() override { return RENDER_OK; }
    int32_t Activate() override { return RENDER_OK; }
    int32_t Deactivate() override { return RENDER_OK; }
    void BindFramebuffer(CRenderSupport&) override {}
    uint32_t Width() override { return 4; }
    uint32_t Height() override { return 4; }
    int32_t NumSamples() override { return 0; }
    int32_t Flush(bool) override { return RENDER_OK; }
    int32_t Present(bool) override
    {
        if (writing)
            presentedWhileWriting = true;
        ++presents;
        return RENDER_OK;
    }
    CCanvasU8* ReadPixels(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    uintptr_t NativeHandle() override { return 0; }

    std::atomic<int> presents{0};
    std::atomic<bool> writing{false};
    std::atomic<bool> presentedWhileWriting{false};
};

void Offer(CFrameHandOver& handOver, CRenderTarget* frame)
{
    CFrameHandOver::CWriteGuard unit(handOver);
    handOver.Offer(frame);
}

TEST(CFrameHandOver, OnePaintOneDraw)
{
    CountingTarget target;
    CFrameHandOver handOver;
    EXPECT_FALSE(handOver.CanDraw());  // idle: nothing offered, the unit given back
    EXPECT_FALSE(handOver.PresentIfReady());

    Offer(handOver, &target);
    ASSERT_TRUE(handOver.CanDraw());
    CRenderTarget* drawn = nullptr;
    handOver.Draw([&](CRenderTarget& frame) { drawn = &frame; });
    EXPECT_EQ(&target, drawn);
    EXPECT_FALSE(handOver.CanDraw());  // the second test after the draw
    EXPECT_FALSE(handOver.FrameWaiting());

    Offer(handOver, &target);
    EXPECT_TRUE(handOver.PresentIfReady());
    EXPECT_FALSE(handOver.PresentIfReady());
    EXPECT_EQ(1, target.presents.load());
}

TEST(CFrameHandOver, WithdrawnFrameIsNotDrawn)
{
    // After a resize, and before the target goes, nothing is left to draw.
    CountingTarget target;
    CFrameHandOver handOver;
    Offer(handOver, &target);
    {
        CFrameHandOver::CWriteGuard unit(handOver);
        handOver.Withdraw();
    }
    EXPECT_FALSE(handOver.CanDraw());
    Offer(handOver, nullptr);  // offering no frame is a withdrawal as well
    EXPECT_FALSE(handOver.PresentIfReady());
    EXPECT_EQ(0, target.presents.load());
}

TEST(CFrameHandOver, DrawWithoutAYesTouchesNothing)
{
    CountingTarget target;
    CFrameHandOver handOver;
    Offer(handOver, &target);
    bool called = false;
    handOver.Draw([&](CRenderTarget&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(handOver.FrameWaiting());  // still offered

    // No unit was given back by that draw: while the rendering side holds the one unit,
    // the draw test still finds it taken.
    {
        CFrameHandOver::CWriteGuard unit(handOver);
        EXPECT_FALSE(handOver.CanDraw());
        handOver.Draw([&](CRenderTarget&) { called = true; });
        EXPECT_FALSE(called);
    }
    EXPECT_TRUE(handOver.PresentIfReady());
}

TEST(CFrameHandOverThreads, DrawTestDuringAPaintDoesNotBlock)
{
    CountingTarget target;
    CFrameHandOver handOver;
    std::future<bool> test;
    {
        CFrameHandOver::CWriteGuard unit(handOver);
        handOver.Offer(&target);
        test = std::async(std::launch::async, [&] { return handOver.PresentIfReady(); });
        // Answered while the paint still holds the unit, so a blocked test fails here
        // instead of hanging.
        ASSERT_EQ(std::future_status::ready, test.wait_for(std::chrono::seconds(10)));
        EXPECT_FALSE(test.get());
    }
    // The frame is drawn at the next test after the paint gives the unit back.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return handOver.PresentIfReady(); }).get());
    EXPECT_EQ(1, target.presents.load());
}

TEST(CFrameHandOverThreads, EachPaintDrawnAtMostOnceAndNeverDuringOne)
{
    CountingTarget target;
    CFrameHandOver handOver;
    constexpr int kPaints = 500;
    std::atomic<bool> painting{true};
    std::thread presenter([&] {
        while (painting)
            handOver.PresentIfReady();
        handOver.PresentIfReady();  // the last frame, after the last paint
    });
    for (int i = 0; i < kPaints; ++i) {
        CFrameHandOver::CWriteGuard unit(handOver);
        target.writing = true;
        std::this_thread::yield();
        handOver.Offer(&target);
        target.writing = false;
    }
    painting = false;
    presenter.join();
    EXPECT_FALSE(target.presentedWhileWriting.load());
    EXPECT_GE(target.presents.load(), 1);
    EXPECT_LE(target.presents.load(), kPaints);
    EXPECT_FALSE(handOver.FrameWaiting());  // the last paint was drawn
}

TEST(CFrameHandOverThreads, PresentingSideOutlivesTheTarget)
{
    // The engine's tear-down: wait for the unit, withdraw, give it back, then delete the
    // target. A presenting side that keeps testing afterwards never reaches it (the address
    // checker reports any touch of the deleted target).
    auto target = std::make_unique<CountingTarget>();
    auto engineSide = std::make_shared<CFrameHandOver>();
    std::shared_ptr<CFrameHandOver> presenterSide = engineSide;
    std::atomic<bool> stop{false};
    std::atomic<int> drawsAfterTeardown{0};
    std::atomic<bool> tornDown{false};
    std::thread presenter([presenterSide, &stop, &drawsAfterTeardown, &tornDown] {
        while (!stop) {
            const bool gone = tornDown;
            if (presenterSide->PresentIfReady() && gone)
                ++drawsAfterTeardown;
        }
    });
    for (int i = 0; i < 200; ++i)
        Offer(*engineSide, target.get());
    {
        CFrameHandOver::CWriteGuard unit(*engineSide);
        engineSide->Withdraw();
    }
    tornDown = true;
    target.reset();
    engineSide.reset();  // the engine is gone; the presenting side still holds the hand-over
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    presenter.join();
    EXPECT_EQ(0, drawsAfterTeardown.load());
}

// The presenting side driving the window target's buffer swap.
class FrameHandOverOnXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::Installed())
            GTEST_SKIP() << "Xvfb is not installed: the window target needs an X server to draw into";
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        // Keeps the GL driver loaded for the process (see the window target's tests).
        ASSERT_FALSE(Platform::QueryGLDescription().empty());
    }

    Rgb Shown(uint64_t window)
    {
        Rgb p{-1, -1, -1};
        EXPECT_TRUE(m_server.WindowPixel(window, 8, 8, p.r, p.g, p.b));
        return p;
    }

    XvfbServer m_server;
};

TEST_F(FrameHandOverOnXvfb, OfferedFrameReachesTheWindowOnce)
{
    const uint64_t window = m_server.CreateWindow(32, 24);
    ASSERT_NE(0u, window);
    CRenderWindow target(CNativeWindowDesc(window, m_server.DisplayName()), 0);
    ASSERT_EQ(RENDER_OK, target.Attach());
    CFrameHandOver handOver;
    auto paint = [&](float r, float g, float b, bool offer) {
        CFrameHandOver::CWriteGuard unit(handOver);
        ASSERT_EQ(RENDER_OK, target.Activate());
        glViewport(0, 0, 32, 24);
        glClearColor(r, g, b, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(RENDER_OK, target.Flush(true));
        if (offer)
            handOver.Offer(&target);
    };

    paint(1.0F, 0.0F, 0.0F, true);
    EXPECT_TRUE(handOver.PresentIfReady());
    EXPECT_EQ((Rgb{255, 0, 0}), Shown(window));

    // A frame written but not offered is not swapped in.
    paint(0.0F, 1.0F, 0.0F, false);
    EXPECT_FALSE(handOver.PresentIfReady());
    EXPECT_EQ((Rgb{255, 0, 0}), Shown(window));

    paint(0.0F, 0.0F, 1.0F, true);
    EXPECT_TRUE(handOver.PresentIfReady());
    EXPECT_EQ((Rgb{0, 0, 255}), Shown(window));
    EXPECT_FALSE(handOver.PresentIfReady());
    EXPECT_EQ(RENDER_OK, target.Deactivate());
}

}  // namespace
}  // namespace OrvalisSDK
