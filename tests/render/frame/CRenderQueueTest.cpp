#include "render/frame/CRenderQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "RenderTestSupport.h"
#include "render/frame/CRenderCommand.h"
#include "render/frame/CRenderLock.h"
#include "render/frame/CRenderThread.h"
#include "render/targets/CRenderTarget.h"
#include "render/targets/CRenderThreadContext.h"

namespace OrvalisSDK {
namespace {

// The commands here never touch the renderer; they only check it is the one
// their drain was built with.
CRenderer* FakeRenderer(int which = 0)
{
    static int storage[2];
    return reinterpret_cast<CRenderer*>(&storage[which]);
}

// Appends its tag to a log when run or destroyed; returns, or throws, as told.
class CProbeCmd : public CRenderCommand {
public:
    enum Mode { RETURN, THROW };
    CProbeCmd(std::vector<std::string>& log, std::string tag, int32_t result = 0, Mode mode = RETURN)
        : m_log(log), m_tag(std::move(tag)), m_result(result), m_mode(mode)
    {}
    ~CProbeCmd() override { m_log.push_back("~" + m_tag); }
    int32_t Execute(CRenderer& renderer) override
    {
        m_log.push_back(m_tag + (&renderer == FakeRenderer() ? "" : "?wrong renderer"));
        if (m_mode == THROW)
            throw std::runtime_error("command failed");
        return m_result;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_tag;
    int32_t m_result;
    Mode m_mode;
};

// A context with its drain, as an engine holds them.
struct Drain {
    Drain() : thread(&context, FakeRenderer()) { context.SetThread(&thread); }
    void Post(CRenderCommand* command) { context.Queue().Push(command); }
    CRenderThreadContext context;
    CRenderThread thread;
};

using Log = std::vector<std::string>;

TEST(RenderQueue, EmptyDrainTakesAndReleasesTheLock)
{
    Drain drain;
    EXPECT_FALSE(drain.context.Flush(0));
    EXPECT_FALSE(CRenderLock::Instance()->HeldByCallingThread());
    EXPECT_EQ(0, drain.thread.LastError());
    EXPECT_FALSE(drain.context.Flush(1));  // a second drain can take it again
}

TEST(RenderQueue, ExitStopsTheDrainAndLeavesTheRestQueued)
{
    Log log;
    {
        Drain drain;
        drain.Post(new CProbeCmd(log, "A"));
        drain.Post(new CRenderExitCmd);
        drain.Post(new CProbeCmd(log, "B"));
        EXPECT_TRUE(drain.context.Flush(0));
        EXPECT_EQ((Log{"A", "~A"}), log);
        EXPECT_EQ(1u, drain.context.Queue().Size());
        EXPECT_FALSE(CRenderLock::Instance()->HeldByCallingThread());
    }
    // Destroying the context deletes B without running it.
    EXPECT_EQ((Log{"A", "~A", "~B"}), log);
}

TEST(RenderQueue, LastErrorIsStickyAndCommandsRunInPostingOrder)
{
    Log log;
    Drain drain;
    drain.Post(new CProbeCmd(log, "A", RENDER_NO_TARGET));
    drain.Post(new CProbeCmd(log, "B", RENDER_OK));
    EXPECT_FALSE(drain.context.Flush(0));
    EXPECT_EQ(RENDER_NO_TARGET, drain.thread.LastError());
    // A command posted without a drain runs at the head of the next one.
    drain.Post(new CProbeCmd(log, "C", RENDER_FRAMEBUFFER_FAILED));
    drain.Post(new CProbeCmd(log, "D"));
    drain.context.Flush(0);
    EXPECT_EQ((Log{"A", "~A", "B", "~B", "C", "~C", "D", "~D"}), log);
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, drain.thread.LastError());
}

TEST(RenderQueue, ThrowingCommandIsRecordedAndTheDrainGoesOn)
{
    // The commands behind a failing one still run in the same drain: a
    // frame's closing commands (the unlock of its shaders) must not wait for
    // a later frame.
    Log log;
    Drain drain;
    drain.Post(new CProbeCmd(log, "A", RENDER_OK, CProbeCmd::THROW));
    drain.Post(new CProbeCmd(log, "B"));
    EXPECT_FALSE(drain.context.Flush(0));
    EXPECT_EQ((Log{"A", "~A", "B", "~B"}), log);
    EXPECT_EQ(RENDER_COMMAND_THREW, drain.thread.LastError());
    EXPECT_TRUE(drain.context.Queue().IsEmpty());
    EXPECT_FALSE(CRenderLock::Instance()->HeldByCallingThread());
}

// Starts a drain of another queue from inside a command.
class CNestedDrainCmd : public CRenderCommand {
public:
    CNestedDrainCmd(CRenderThreadContext& inner, bool& answer) : m_inner(inner), m_answer(answer) {}
    int32_t Execute(CRenderer&) override
    {
        m_answer = m_inner.Flush(0);
        return 0;
    }

private:
    CRenderThreadContext& m_inner;
    bool& m_answer;
};

TEST(RenderQueue, DrainInsideADrainIsRefusedNotDeadlocked)
{
    RenderTest::LogRecorder recorder;
    Log log;
    Drain outer, inner;
    inner.Post(new CRenderExitCmd);
    bool innerAnswer = true;
    outer.Post(new CNestedDrainCmd(inner.context, innerAnswer));
    outer.Post(new CProbeCmd(log, "after"));
    outer.context.Flush(0);
    EXPECT_FALSE(innerAnswer);
    EXPECT_EQ(1u, inner.context.Queue().Size());  // nothing of the inner queue ran
    EXPECT_EQ((Log{"after", "~after"}), log);
    EXPECT_FALSE(recorder.assertions.empty());
    EXPECT_FALSE(CRenderLock::Instance()->HeldByCallingThread());
}

TEST(RenderQueue, ReleaseByAnotherOwnerChangesNothing)
{
    Drain a, b;
    CRenderLock* lock = CRenderLock::Instance();
    ASSERT_TRUE(lock->Acquire(&a.thread));
    EXPECT_FALSE(lock->Release(&b.thread));
    EXPECT_TRUE(lock->HeldByCallingThread());
    EXPECT_TRUE(lock->Release(&a.thread));
    EXPECT_FALSE(lock->Release(&a.thread));
}

TEST(RenderQueue, NullPushIsIgnored)
{
    RenderTest::LogRecorder recorder;
    CRenderQueue queue;
    queue.Push(nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(nullptr, queue.Pop());
    EXPECT_EQ(1u, recorder.assertions.size());
}

// Records entry and exit in a shared sequence, pausing in between so that
// an interleaving drain would show.
class CSpanCmd : public CRenderCommand {
public:
    CSpanCmd(std::vector<int>& sequence, std::atomic<int>& inside, int engine)
        : m_sequence(sequence), m_inside(inside), m_engine(engine)
    {}
    int32_t Execute(CRenderer&) override
    {
        if (m_inside.fetch_add(1) != 0)
            return -1;
        m_sequence.push_back(m_engine);
        std::this_thread::yield();
        m_inside.fetch_sub(1);
        return 0;
    }

private:
    std::vector<int>& m_sequence;
    std::atomic<int>& m_inside;
    int m_engine;
};

TEST(RenderQueueThreads, DrainsOfTwoEnginesNeverInterleave)
{
    constexpr int kCommands = 200;
    std::vector<int> sequence;  // written only under the render lock
    std::atomic<int> inside{0};
    Drain engines[2];
    for (int e = 0; e < 2; ++e)
        for (int i = 0; i < kCommands; ++i)
            engines[e].Post(new CSpanCmd(sequence, inside, e));
    std::thread threads[2];
    for (int e = 0; e < 2; ++e)
        threads[e] = std::thread([&engines, e] { engines[e].context.Flush(0); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, engines[0].thread.LastError());
    EXPECT_EQ(0, engines[1].thread.LastError());
    ASSERT_EQ(size_t(2 * kCommands), sequence.size());
    // One whole drain, then the other.
    int switches = 0;
    for (size_t i = 1; i < sequence.size(); ++i)
        switches += sequence[i] != sequence[i - 1];
    EXPECT_EQ(1, switches);
}

}  // namespace
}  // namespace OrvalisSDK
