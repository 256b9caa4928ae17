// The display's profile as the X server publishes it, read over our own connection.

#include "platform/DisplayColourProfile.h"

#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after the test framework, which uses those names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace OrvalisSDK {
namespace Platform {
namespace {

TEST(DisplayColourProfile, RootWindowPropertyIsReadWithinItsLimit)
{
    if (!TestSupport::XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::XvfbServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    const char* name = server.DisplayName().c_str();

    // No property yet, and asking must not create the atom.
    EXPECT_TRUE(DisplayIccProfileBytes(name, 1 << 20).empty());

    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    const Atom atom = XInternAtom(display, "_ICC_PROFILE", False);
    const Window root = DefaultRootWindow(display);
    std::vector<unsigned char> profile(1000);
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = static_cast<unsigned char>(i * 7);

    struct Case {
        int format;
        size_t limit;
        bool read;
    };
    const Case cases[] = {
        {8, 1 << 20, true},
        {8, 1000, true},
        {8, 999, false},       // longer than the caller accepts
        {32, 1 << 20, false},  // not byte data
    };
    for (const Case& c : cases) {
        const int items = c.format == 8 ? int(profile.size()) : int(profile.size() / 4);
        std::vector<long> words(profile.size() / 4, 0x01020304);
        const unsigned char* data =
            c.format == 8 ? profile.data() : reinterpret_cast<unsigned char*>(words.data());
        XChangeProperty(display, root, atom, XA_CARDINAL, c.format, PropModeReplace, data, items);
        XSync(display, False);
        const std::vector<uint8_t> bytes = DisplayIccProfileBytes(name, c.limit);
        if (c.read)
            EXPECT_EQ(bytes, std::vector<uint8_t>(profile.begin(), profile.end())) << c.limit;
        else
            EXPECT_TRUE(bytes.empty()) << c.format << " " << c.limit;
    }
    XCloseDisplay(display);

    EXPECT_TRUE(DisplayIccProfileBytes(":65000", 1 << 20).empty());  // no such server
}

}  // namespace
}  // namespace Platform
}  // namespace OrvalisSDK
