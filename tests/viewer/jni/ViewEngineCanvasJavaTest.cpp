// The host classes end to end: a Java program drives the canvas in a window of
// a private X server (attach, backdrop, model, resize, drag, double-click,
// wheel, environment package, detach) and checks what the screen shows with the
// toolkit's own screen capture.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "sceneio/EnvironmentPackageSupport.h"
#include "support/SharedTestData.h"
#include "support/XvfbServer.h"

using OrvalisSDK::TestSupport::XvfbServer;

namespace {

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the command through the shell; its output (both streams) into output.
int RunCapturing(const std::string& command, std::string& output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Skips without what the host needs; else starts a private X server.
class ViewEngineCanvasJava : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QUEN_SANITIZED_BUILD
        GTEST_SKIP()
            << "the Java VM does not load a sanitizer-instrumented library; the plain tree runs this test";
#endif
        QUEN_REQUIRE_SHARED_TESTDATA();
        if (!XvfbServer::Installed())
            GTEST_SKIP() << "Xvfb is not installed";
        if (access(QUEN_JAVA_EXECUTABLE, X_OK) != 0)
            GTEST_SKIP() << "no Java runtime at " QUEN_JAVA_EXECUTABLE;
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        char scratch[] = "/tmp/quen-java-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        m_scratch = scratch;
    }
    void TearDown() override
    {
        if (!m_scratch.empty()) {
            std::string ignored;
            RunCapturing("rm -rf " + Quoted(m_scratch), ignored);
        }
    }

    // The Java runtime on the private server, bounded in time, told where the library is.
    std::string Java() const
    {
        return Bare() + " -Djava.library.path=" + Quoted(QUEN_LIBRARY_DIR);
    }
    // The same as a user starts it, told nothing (run it from the scratch folder: FromScratch).
    std::string Bare() const
    {
        return "DISPLAY=" + Quoted(m_server.DisplayName()) + " timeout 300 " + Quoted(QUEN_JAVA_EXECUTABLE);
    }
    std::string FromScratch() const
    {
        return "cd " + Quoted(m_scratch) + "; ";
    }

    XvfbServer m_server;
    std::string m_scratch;
};

TEST_F(ViewEngineCanvasJava, HostDrivesTheCanvasInAWindow)
{
    const std::string package = m_scratch + "/studio.env";
    ASSERT_TRUE(OrvalisSDK::EnvironmentPackageTest::FullEnvironment().WriteFile(package));
    const std::string command = Java() + " -cp " + Quoted(QUEN_JAVA_CLASSPATH) + " ViewEngineCanvasCheck " +
                                Quoted(QUEN_SHARED_TESTDATA_DIR "/models/OBJ/box.obj") + " " +
                                Quoted(package) + " " + Quoted(m_scratch);
    std::string output;
    const int code = RunCapturing(command, output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("ALL CHECKS HELD"), std::string::npos) << output;
    std::cout << output;
}

// The viewer application as the README starts it, from any folder and told nothing of where the
// library is (it sits beside the jar): the sample carton under the studio package shows lit in
// its window.
TEST_F(ViewEngineCanvasJava, ViewerApplicationShowsTheModel)
{
    const std::string viewer = Bare() + " -jar " + Quoted(QUEN_HOST_JAR) + " " +
                               Quoted(QUEN_TEST_DATA_DIR "/carton/carton.dae") + " " +
                               Quoted(QUEN_STUDIO_ENVIRONMENT);
    const std::string check = Java() + " -cp " + Quoted(QUEN_JAVA_CLASSPATH) + " ViewerScreenCheck";
    // The viewer runs until the check has seen its window; then it is ended by its own id.
    const std::string command = FromScratch() + viewer + " > /dev/null 2>&1 & viewer=$!; " + check +
                                "; status=$?; kill $viewer; wait $viewer; exit $status";
    std::string output;
    const int code = RunCapturing(command, output);
    EXPECT_EQ(code, 0) << output;
}

// The viewer application as a user meets it: status lines that say why a model or a package
// failed, the studio package's light without one named, the control panel and its buttons (a quick
// double click on one does not reset the view), the pan that keeps the model under the pointer, the
// middle button's pan, a canvas that redraws itself after a window in front went away, and the O
// and E keys, whose dialogs open with an empty name field whether the key is tapped or held.
TEST_F(ViewEngineCanvasJava, ViewerApplicationTellsAndRedraws)
{
    const std::string command = Java() + " -cp " + Quoted(QUEN_JAVA_CLASSPATH) + " ViewerCheck " +
                                Quoted(QUEN_TEST_DATA_DIR "/carton/carton.obj") + " " + Quoted(m_scratch);
    std::string output;
    const int code = RunCapturing(command, output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("ALL CHECKS HELD"), std::string::npos) << output;
    std::cout << output;
}

// A display that is named but does not answer: one line saying why (and what the launcher does
// instead), no stack trace, and the exit code the launcher falls back on.
TEST_F(ViewEngineCanvasJava, ViewerWithoutReachableDisplaySaysWhyInOneLine)
{
    const std::string command = "DISPLAY=:64999 timeout 120 " + Quoted(QUEN_JAVA_EXECUTABLE) +
                                " -Djava.library.path=" + Quoted(QUEN_LIBRARY_DIR) +
                                " '-Dquenbridge.noWindow=rendering it instead' -jar " +
                                Quoted(QUEN_HOST_JAR) + " " + Quoted(QUEN_TEST_DATA_DIR "/carton/carton.obj");
    std::string output;
    EXPECT_EQ(RunCapturing(command, output), 3) << output;
    EXPECT_EQ(output.rfind("quenbridge viewer: cannot open a window (", 0), 0u) << output;
    EXPECT_NE(output.find(":64999"), std::string::npos) << output;
    EXPECT_NE(output.find("), so rendering it instead\n"), std::string::npos) << output;
    EXPECT_EQ(output.find(".)"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

// A jar copied away from the library, with none on java.library.path: one line saying where it
// looked, no stack trace, and an exit code of its own.
TEST_F(ViewEngineCanvasJava, ViewerWithoutTheLibrarySaysWhereItLookedInOneLine)
{
    const std::string jar = m_scratch + "/alone/quenbridge.jar";
    std::string output;
    ASSERT_EQ(RunCapturing("mkdir " + Quoted(m_scratch + "/alone") + " && cp " + Quoted(QUEN_HOST_JAR) + " " +
                               Quoted(jar),
                           output),
              0)
        << output;
    const std::string command = FromScratch() + Bare() + " -Djava.library.path=" + Quoted(m_scratch) +
                                " -jar " + Quoted(jar) + " " +
                                Quoted(QUEN_TEST_DATA_DIR "/carton/carton.obj");
    EXPECT_EQ(RunCapturing(command, output), 4) << output;
    EXPECT_EQ(
        output.rfind("quenbridge viewer: cannot load the engine library: libQuenbridge.so is neither in " +
                         m_scratch + "/alone nor on java.library.path",
                     0),
        0u)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}
