// The host's image object read into a canvas, within the size limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeJniEnv.h"
#include "viewer/jni/JavaImageToCanvas.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeJniEnv;

TEST(JavaImageToCanvas, HostImageBecomesACanvasWithinItsLimits)
{
    // The fake stands in for the VM: images are plain objects with two int fields and a callback
    // that plays the host's GetPixels.
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    // With throws set the callback still fills the bytes but returns false, which the fake turns
    // into a pending Java exception.
    auto image = [&](jint width, jint height, bool throws = false) {
        jobject object = fake.NewObject({{"mWidth", width}, {"mHeight", height}});
        FakeJniEnv::Value(object).getPixels = [throws](std::vector<jbyte>& bytes) {
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = jbyte(i * 7);
            return !throws;
        };
        return object;
    };
    CPtr<CCanvasU8> canvas = JavaImageToCanvas(env, image(3, 2));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->Width(), 3U);
    EXPECT_EQ(canvas->Height(), 2U);
    EXPECT_EQ(canvas->Channels(), 3U);
    // Three columns, two rows and three channels make 18 bytes; the stride of 9 is one row of 3 *
    // 3 with no padding, so byte i here is byte i as the host wrote it.
    std::vector<uint8_t> pixels(3 * 2 * 3);
    canvas->CopyRawData(pixels.data(), 9);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], uint8_t(i * 7)) << i;

    EXPECT_FALSE(JavaImageToCanvas(env, nullptr));
    // Each pair breaks one side only: zero, negative, one past the limit, and the largest jint.
    for (auto size : {std::make_pair(0, 5), std::make_pair(5, -1), std::make_pair(kMaxHostImageSide + 1, 1),
                      std::make_pair(1, std::numeric_limits<jint>::max())})
        EXPECT_FALSE(JavaImageToCanvas(env, image(size.first, size.second)))
            << size.first << "x" << size.second;
    EXPECT_FALSE(fake.ExceptionPending());

    // An exception raised by the host's GetPixels gives no canvas and stays for the host.
    EXPECT_FALSE(JavaImageToCanvas(env, image(2, 2, true)));
    EXPECT_TRUE(fake.ExceptionPending());
    // The pixel array is released on the exception path too.
    EXPECT_EQ(fake.Pinned(), 0);
}
