// The host classes end to end: a Java program drives the canvas in a window of
// a private X server (attach, backdrop, model, resize, drag, double-click,
// wheel, environment package, detach) and checks what the screen shows with the
// toolkit's own screen capture.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(ViewEngineCanvasJava, HostDrivesTheCanvasInAWindow)
{
#ifdef QUEN_SANITIZED_BUILD
    GTEST_SKIP() << "the Java VM does not load a sanitizer-instrumented library; "
                    "the plain tree runs this test";
#endif
    QUEN_REQUIRE_SHARED_TESTDATA();
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    if (access(QUEN_JAVA_EXECUTABLE, X_OK) != 0)
        GTEST_SKIP() << "no Java runtime at " QUEN_JAVA_EXECUTABLE;

    XvfbServer server;
    ASSERT_TRUE(server.Start()) << server.Error();

    char scratchTemplate[] = "/tmp/quen-java-XXXXXX";
    ASSERT_NE(mkdtemp(scratchTemplate), nullptr);
    const std::string scratch = scratchTemplate;
    const std::string package = scratch + "/studio.env";
    ASSERT_TRUE(OrvalisSDK::EnvironmentPackageTest::FullEnvironment().WriteFile(package));

    const std::string command =
        "DISPLAY=" + Quoted(server.DisplayName()) + " timeout 300 " + Quoted(QUEN_JAVA_EXECUTABLE) +
        " -Djava.library.path=" + Quoted(QUEN_LIBRARY_DIR) + " -cp " + Quoted(QUEN_JAVA_CLASSPATH) +
        " ViewEngineCanvasCheck " + Quoted(QUEN_SHARED_TESTDATA_DIR "/models/OBJ/box.obj") + " " +
        Quoted(package) + " " + Quoted(scratch);
    std::string output;
    const int code = RunCapturing(command, output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("ALL CHECKS HELD"), std::string::npos) << output;
    std::cout << output;

    RunCapturing("rm -rf " + Quoted(scratch), output);
}
