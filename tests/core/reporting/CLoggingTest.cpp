/*
 * Checks how the process-wide logger hands assertions, messages and traces to its registered
 * listeners, and how the assert macro and source-path shortening feed it. Recorder listeners
 * append each call to a vector owned by the fixture, so its contents show both what arrived and in
 * what order. The logger is a singleton shared between tests, so the fixture clears its listeners
 * after each one.
 */
#include "core/reporting/CLogging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvalisSDK;

namespace {

// The vector belongs to the test. Two recorders can share one, and the name prefix then shows
// which of them was called first.
struct Recorder : CLogListener {
    explicit Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void OnAssertion(const std::string& c, const std::string& p, int line) override
    {
        log->push_back(name + " assert " + c + " @" + p + ":" + std::to_string(line));
    }
    void OnMessage(const std::string& t) override { log->push_back(name + " message " + t); }
    void OnTrace(const std::string& t) override { log->push_back(name + " trace " + t); }
    std::string name;
    std::vector<std::string>* log;
};

// Logs from inside its own callback, as a careless listener would.
struct Reentrant : CLogListener {
    void OnAssertion(const std::string&, const std::string&, int) override {}
    void OnMessage(const std::string& t) override
    {
        // Counted before the nested reports, so a nested message delivered back here would push
        // the count past one per outer message.
        ++calls;
        LogMessage("nested " + t);
        QUEN_ASSERT(false);
    }
    void OnTrace(const std::string&) override {}
    int calls = 0;
};

class LoggingTest : public ::testing::Test {
protected:
    // The listeners are locals of the test body and are already destroyed here, so their
    // registrations must go before another test logs.
    void TearDown() override { CLogging::Instance()->Cleanup(); }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(LoggingTest, ReportsReachEveryListenerInInsertionOrder)
{
    AssertionFailed("dropped", "core/x", 1);  // no listener: nothing happens
    Recorder first("1", &log), second("2", &log);
    CLogging::Instance()->AddListener(&first);
    CLogging::Instance()->AddListener(&second);
    AssertionFailed("list != NULL", "sceneio/CGenericImport", 42);
    LogMessage("EndImport() - top");
    LogTrace("Copy raw data");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "1 assert list != NULL @sceneio/CGenericImport:42",
                       "2 assert list != NULL @sceneio/CGenericImport:42",
                       "1 message EndImport() - top",
                       "2 message EndImport() - top",
                       "1 trace Copy raw data",
                       "2 trace Copy raw data",
                   }));

    log.clear();
    CLogging::Instance()->RemoveListener(&first);
    LogMessage("x");
    EXPECT_EQ(log, (std::vector<std::string>{"2 message x"}));

    log.clear();
    CLogging::Instance()->Cleanup();
    LogMessage("y");
    EXPECT_TRUE(log.empty());
}

TEST_F(LoggingTest, AssertMacroReportsConditionAndReturnsIt)
{
    Recorder r("r", &log);
    CLogging::Instance()->AddListener(&r);
    int value = 3;
    EXPECT_TRUE(QUEN_ASSERT(value == 3));
    EXPECT_TRUE(log.empty());
    // The expected line is this one plus one, so the macro call must stay directly below.
    const int line = __LINE__ + 1;
    EXPECT_FALSE(QUEN_ASSERT(value == 4));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "r assert value == 4 @" + SourcePathForReport(__FILE__) + ":" + std::to_string(line));
}

TEST(Logging, SourcePathIsRelativeToTheSourceTreeWithoutExtension)
{
    // The last "src" folder in the path counts, so "/a/src/b/src/render/Queue.h" gives
    // "render/Queue". A path without such a folder comes back unchanged, and the dot in "dir.v2"
    // is not taken for an extension.
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"/work/main/src/core/CPtr.cpp", "core/CPtr"},
        {"src/sceneio/CGenericImport.cpp", "sceneio/CGenericImport"},
        {"/a/src/b/src/render/Queue.h", "render/Queue"},
        {"C:\\tree\\src\\scene\\CModel.cpp", "scene/CModel"},
        {"/other/dir.v2/file", "/other/dir.v2/file"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourcePathForReport(c.file), c.expected) << c.file;
}

TEST_F(LoggingTest, ListenerThatLogsDoesNotDeadlock)
{
    Reentrant reentrant;
    Recorder r("r", &log);
    CLogging::Instance()->AddListener(&reentrant);
    // Added after the reentrant listener, so its entry proves that the broadcast carries on once
    // the nested reports return.
    CLogging::Instance()->AddListener(&r);
    LogMessage("outer");
    EXPECT_EQ(reentrant.calls, 1);
    // The nested reports are dropped; the outer one still reaches everyone.
    EXPECT_EQ(log, (std::vector<std::string>{"r message outer"}));
    // A second message shows that the block on nested reports ends with the broadcast that caused
    // it.
    LogMessage("again");
    EXPECT_EQ(reentrant.calls, 2);
}
