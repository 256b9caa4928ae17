/*
 * Checks a camera view: how it is saved and loaded, and how its setters derive the frame, the clip
 * distances and the frustum planes. Records pass through a MemoryArchive, written by Save or put
 * together word by word with WriteHeader and WriteFloats, and Load must then accept, refuse or
 * throw. Loaded views are compared with ExpectSameView, often against OddView, whose values differ
 * from the defaults so that a skipped or half-applied field shows up. The geometry tests mostly
 * start from a fresh view, which looks along -z with a 45-degree field.
 */
#include "scene/camera/CViewDesc.h"

#include "ControllerTestSupport.h"
#include "SceneTestSupport.h"
#include "scene/maths/CPlane.h"
#include "scene/maths/CSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ControllerTest;
using SceneTest::ExpectNear;

namespace {

// Compares without tolerance: a saved float must come back unchanged, and a refused record must
// leave the fields exactly as they were.
void ExpectSameView(const CViewDesc& a, const CViewDesc& b)
{
    SceneTest::ExpectMatrixNear(a.ViewMatrix(), b.ViewMatrix(), 0.0F);
    EXPECT_EQ(a.Near(), b.Near());
    EXPECT_EQ(a.Far(), b.Far());
    EXPECT_EQ(a.Fov(), b.Fov());
    EXPECT_EQ(a.ViewportWidth(), b.ViewportWidth());
    EXPECT_EQ(a.ViewportHeight(), b.ViewportHeight());
}

// A view far from the defaults, to see that a refused record changes nothing.
CViewDesc OddView()
{
    CViewDesc view;
    view.SetFromAngles(CVector3(1, 2, 3), 7.0F, 30.0F, 20.0F);
    view.SetNearFar(2.0F, 50.0F);
    view.SetFov(60.0F);
    view.SetViewport(640, 480);
    return view;
}

void WriteHeader(MemoryArchive& a, std::initializer_list<std::uint32_t> words)
{
    for (std::uint32_t w : words)
        a.WriteUInt(w);
}

void WriteFloats(MemoryArchive& a, std::initializer_list<float> values)
{
    for (float f : values)
        a.WriteFloat(f);
}

}  // namespace

TEST(CViewDesc, DefaultRecordLayoutAndRoundTrip)
{
    const CViewDesc view;
    MemoryArchive archive;
    view.Save(archive);

    // Version 2, a matrix marker of 1, then 4 rows and 4 columns. With 16 matrix floats, near,
    // far, field of view, width and height the record makes 25 words, or 100 bytes.
    std::vector<std::uint32_t> want = {2, 1, 4, 4};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            want.push_back(FloatWord(row == column ? 1.0F : 0.0F));
    for (float f : {1.0F, 200.0F, 45.0F})
        want.push_back(FloatWord(f));
    want.push_back(1);
    want.push_back(1);
    EXPECT_EQ(archive.Words(), want);

    CViewDesc loaded = OddView();
    ASSERT_TRUE(loaded.Load(archive));
    ExpectSameView(loaded, view);
}

// The default frame is the identity, which reads the same by rows and by columns. This rotated and
// shifted frame fails if Load fills the matrix in another order than Save wrote it.
TEST(CViewDesc, RoundTripKeepsFrameColumnsInOrder)
{
    const CViewDesc view = OddView();
    MemoryArchive archive;
    view.Save(archive);
    CViewDesc loaded;
    ASSERT_TRUE(loaded.Load(archive));
    ExpectSameView(loaded, view);
    ExpectNear(loaded.Eye(), view.Eye(), 0.0F);
    ExpectNear(loaded.Direction(), view.Direction(), 0.0F);
}

TEST(CViewDesc, VersionOneRecordBuildsFrameFromEyeAndDirection)
{
    MemoryArchive archive;
    // Version 1 holds two vectors in place of the matrix, first the eye and then the direction,
    // each led by a marker of 1 and a count of 3. Near, far, field of view, width and height
    // follow.
    WriteHeader(archive, {1, 1, 3});
    WriteFloats(archive, {1, 2, 3});
    WriteHeader(archive, {1, 3});
    WriteFloats(archive, {4, 0, 0});
    WriteFloats(archive, {0.5F, 80, 30});
    WriteHeader(archive, {320, 200});

    CViewDesc view;
    ASSERT_TRUE(view.Load(archive));
    ExpectNear(view.Eye(), CVector3(1, 2, 3));
    // The stored (4, 0, 0) must be scaled to length 1. The right axis is then (1, 0, 0) x (0, 1,
    // 0) = (0, 0, 1).
    ExpectNear(view.Direction(), CVector3(1, 0, 0));
    CVector3 right;
    CVector3 up;
    view.RightUp(right, up);
    ExpectNear(right, CVector3(0, 0, 1));
    ExpectNear(up, CVector3(0, 1, 0));
    // 80 / 0.5 is a ratio of 160, for which SetNearFar would have raised near to 0.8.
    EXPECT_FLOAT_EQ(view.Near(), 0.5F);  // stored values are not clamped
    EXPECT_FLOAT_EQ(view.Fov(), 30.0F);
    EXPECT_EQ(view.ViewportWidth(), 320);
}

TEST(CViewDesc, LaterVersionIsReadLikeVersionTwo)
{
    const CViewDesc source = OddView();
    MemoryArchive written;
    source.Save(written);
    std::vector<std::uint8_t> bytes = written.bytes_;
    bytes[0] = 3;  // version 3, same body
    MemoryArchive archive;
    archive.bytes_ = bytes;
    CViewDesc view;
    ASSERT_TRUE(view.Load(archive));
    ExpectSameView(view, source);
}

// Each case must end in false, not in an exception. The header cases stop right after the bad
// words, so a Load that read on would run out of bytes and throw, as in the cut-off test. False
// thus shows that the header is checked before the body is read.
TEST(CViewDesc, ForgedRecordsAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // A plain function pointer can hold these lambdas because they capture nothing, so NaN and
        // infinity are passed as arguments.
        void (*write)(MemoryArchive&, float, float);
    };
    // Each writes a record that must be refused; the two floats are NaN and
    // infinity for the cases that need them.
    const Case cases[] = {
        {"version 0", [](MemoryArchive& a, float, float) { WriteHeader(a, {0}); }},
        {"matrix marker",
         [](MemoryArchive& a, float, float) {
             WriteHeader(a, {2, 2, 4, 4});
         }},
        {"matrix rows",
         [](MemoryArchive& a, float, float) {
             WriteHeader(a, {2, 1, 3, 4});
         }},
        {"matrix columns",
         [](MemoryArchive& a, float, float) {
             WriteHeader(a, {2, 1, 4, 5});
         }},
        {"vector count",
         [](MemoryArchive& a, float, float) {
             WriteHeader(a, {1, 1, 4});
         }},
        {"second vector",
         [](MemoryArchive& a, float, float) {
             WriteHeader(a, {1, 1, 3});
             WriteFloats(a, {0, 0, 5});
             WriteHeader(a, {0, 3});
         }},
        {"NaN in frame",
         [](MemoryArchive& a, float n, float) {
             WriteHeader(a, {2, 1, 4, 4});
             for (int k = 0; k < 16; ++k)
                 a.WriteFloat(k == 13 ? n : 1.0F);
             WriteFloats(a, {1, 100, 45});
             WriteHeader(a, {1, 1});
         }},
        {"infinite far",
         [](MemoryArchive& a, float, float i) {
             CViewDesc().Save(a);
             a.bytes_.resize(a.bytes_.size() - 16);  // drop far, fov, width, height
             WriteFloats(a, {i, 45});
             WriteHeader(a, {1, 1});
         }},
        {"NaN in version 1 eye",
         [](MemoryArchive& a, float n, float) {
             WriteHeader(a, {1, 1, 3});
             WriteFloats(a, {0, n, 0});
             WriteHeader(a, {1, 3});
             WriteFloats(a, {0, 0, -1, 1, 100, 45});
             WriteHeader(a, {1, 1});
         }},
    };
    for (const Case& c : cases) {
        MemoryArchive archive;
        c.write(archive, nan, inf);
        CViewDesc view = OddView();
        EXPECT_FALSE(view.Load(archive)) << c.what;
        ExpectSameView(view, OddView());
    }
}

// A record that ends early throws, while a bad value returns false. Height is the last word, so
// the other 24 can already have been read by then; none of them may reach the view before the
// whole record is in.
TEST(CViewDesc, CutOffRecordThrowsAndChangesNothing)
{
    MemoryArchive archive;
    CViewDesc().Save(archive);
    archive.bytes_.resize(archive.bytes_.size() - 4);  // no height
    CViewDesc view = OddView();
    EXPECT_THROW(view.Load(archive), const char*);
    ExpectSameView(view, OddView());
}

// In these cases near becomes the largest of the given value, far / 100 and 0.0001, and far stays
// as given. For 0 and 0.005 the ratio asks for 0.00005, so 0.0001 wins; for -3 and 1 it asks for
// 0.01, which wins over the floor.
TEST(CViewDesc, SetNearFarKeepsNearPositiveAndDepthRatioAtMostHundred)
{
    struct Case {
        float n, f, wantNear, wantFar;
    };
    const Case cases[] = {
        {0.5F, 200.0F, 2.0F, 200.0F},     // ratio 400: near raised to far / 100
        {0.0F, 0.005F, 0.0001F, 0.005F},  // far below 0.01: the floor wins over the ratio
        {5.0F, 100.0F, 5.0F, 100.0F},     // ratio 20: kept
        {-3.0F, 1.0F, 0.01F, 1.0F},       // negative near floored, then the ratio applies
        {1.0F, 100.0F, 1.0F, 100.0F},     // ratio exactly 100: kept
    };
    for (const Case& c : cases) {
        CViewDesc view;
        view.SetNearFar(c.n, c.f);
        EXPECT_FLOAT_EQ(view.Near(), c.wantNear) << c.n << ", " << c.f;
        EXPECT_FLOAT_EQ(view.Far(), c.wantFar) << c.n << ", " << c.f;
    }
}

// With azimuth a and elevation e the direction is (sin a cos e, -sin e, -cos a cos e), and the eye
// is the centre minus direction times distance. In the second case this puts the eye at about (1,
// 3, 4.46).
TEST(CViewDesc, SetFromAnglesPlacesEyeAndDirection)
{
    CViewDesc view;
    view.SetFromAngles(CVector3(0, 0, 0), 10.0F, 90.0F, 0.0F);
    ExpectNear(view.Eye(), CVector3(-10, 0, 0), 1e-5F);
    ExpectNear(view.Direction(), CVector3(1, 0, 0), 1e-6F);

    // A positive elevation looks down at the centre from above.
    view.SetFromAngles(CVector3(1, 1, 1), 4.0F, 0.0F, 30.0F);
    ExpectNear(view.Direction(), CVector3(0, -0.5F, -std::sqrt(3.0F) / 2), 1e-6F);
    ExpectNear(view.Eye() + view.Direction() * 4.0F, CVector3(1, 1, 1), 1e-5F);
}

// The eye backs off by radius / sin(half the field), here 1 / sin 22.5 = 2.6131, where the sphere
// just touches the edges of the view. Near and far leave a margin of 0.1: 2.6131 - 1 - 0.1 =
// 1.5131 and 2.6131 + 1 + 0.1 = 3.7131.
TEST(CViewDesc, FitSphereBracketsTheSphere)
{
    CViewDesc view;
    view.FitSphere(CSphere(CVector3(0, 0, 0), 1.0F), true);
    ExpectNear(view.Eye(), CVector3(0, 0, 2.6131259F));
    EXPECT_NEAR(view.Near(), 1.5131259F, 1e-5F);
    EXPECT_NEAR(view.Far(), 3.7131259F, 1e-5F);

    // Without the flag only the eye moves, along the current direction.
    CViewDesc turned;
    turned.SetDirection(CVector3(1, 0, 0));
    turned.FitSphere(CSphere(CVector3(5, 0, 0), 2.0F), false);
    ExpectNear(turned.Eye(), CVector3(5 - 2 * 2.6131259F, 0, 0), 1e-5F);
    EXPECT_EQ(turned.Near(), 1.0F);
    EXPECT_EQ(turned.Far(), 200.0F);
}

TEST(CViewDesc, FitSphereKeepsNearPositiveForSmallSpheres)
{
    for (float r : {0.0F, 0.01F, 0.06F}) {
        CViewDesc view;
        view.FitSphere(CSphere(CVector3(0, 0, 0), r), true);
        EXPECT_FLOAT_EQ(view.Near(), 0.0001F) << r;
        EXPECT_NEAR(view.Far(), 2.6131259F * r + r + 0.1F, 1e-5F) << r;

        CViewDesc angled;
        angled.FitSphereAtAngles(CSphere(CVector3(0, 0, 0), r), 40.0F, 10.0F, true);
        EXPECT_FLOAT_EQ(angled.Near(), 0.0001F) << r;
    }
}

TEST(CViewDesc, FitSphereAtAnglesLooksFromTheAngles)
{
    CViewDesc view;
    view.FitSphereAtAngles(CSphere(CVector3(1, 0, 0), 1.0F), 90.0F, 0.0F, true);
    ExpectNear(view.Direction(), CVector3(1, 0, 0), 1e-6F);
    ExpectNear(view.Eye(), CVector3(1 - 2.6131259F, 0, 0), 1e-5F);
    EXPECT_NEAR(view.Near(), 1.5131259F, 1e-5F);
}

TEST(CViewDesc, SetDirectionRefusesZeroAndRebuildsAxes)
{
    CViewDesc view = OddView();
    EXPECT_FALSE(view.SetDirection(CVector3(0, 0, 0.00005F)));
    ExpectSameView(view, OddView());

    CViewDesc plain;
    plain.SetEye(CVector3(3, 4, 5));
    ASSERT_TRUE(plain.SetDirection(CVector3(2, 0, 0)));
    CVector3 right;
    CVector3 up;
    plain.RightUp(right, up);
    ExpectNear(right, CVector3(0, 0, 1));
    ExpectNear(up, CVector3(0, 1, 0));
    ExpectNear(plain.Direction(), CVector3(1, 0, 0));
    ExpectNear(plain.Eye(), CVector3(3, 4, 5));
}

TEST(CViewDesc, StraightDownStillGivesAnOrthonormalFrame)
{
    CViewDesc view;
    view.SetDirection(CVector3(1, 0, -1));
    // Straight down is parallel to (0, 1, 0), so their cross product is zero and yields no right
    // axis. The one from the call above, (1, 0, -1) x (0, 1, 0) = (1, 0, 1) before scaling, has to
    // be kept.
    ASSERT_TRUE(view.SetDirection(CVector3(0, -3, 0)));
    CVector3 right;
    CVector3 up;
    view.RightUp(right, up);
    const CVector3 d = view.Direction();
    ExpectNear(d, CVector3(0, -1, 0));
    EXPECT_NEAR(right.Length(), 1.0F, 1e-5F);
    EXPECT_NEAR(up.Length(), 1.0F, 1e-5F);
    EXPECT_NEAR(Dot(right, d), 0.0F, 1e-5F);
    EXPECT_NEAR(Dot(up, d), 0.0F, 1e-5F);
    EXPECT_NEAR(Dot(right, up), 0.0F, 1e-5F);
    // The right axis is the one the view had, not an arbitrary one.
    ExpectNear(right, CVector3(1, 0, 1) / std::sqrt(2.0F), 1e-5F);
}

TEST(CViewDesc, FrustumPlanesSeparateInsideFromOutside)
{
    CViewDesc view;
    view.SetViewport(200, 100);
    view.SetNearFar(1.0F, 50.0F);
    view.SetFromAngles(CVector3(10, 0, 0), 20.0F, 90.0F, 0.0F);  // eye (-10, 0, 0) looking along +x
    std::vector<CPlane> planes{CPlane()};
    view.FrustumPlanes(planes);
    ASSERT_EQ(planes.size(), 6U);

    // The normals point outward, so one plane with a positive distance is enough to put a point
    // outside.
    auto outside = [&planes](const CVector3& p) {
        for (const CPlane& plane : planes)
            if (plane.Distance(p) > 0.0F)
                return true;
        return false;
    };
    // Along +x from the eye; the 45-degree vertical field is 22.5 degrees up
    // and down, the horizontal one wider by the aspect of 2.
    EXPECT_FALSE(outside(CVector3(0, 0, 0)));
    EXPECT_FALSE(outside(CVector3(10, 3, 7)));
    EXPECT_TRUE(outside(CVector3(-9.5F, 0, 0)));  // before near
    EXPECT_TRUE(outside(CVector3(41, 0, 0)));     // beyond far
    EXPECT_TRUE(outside(CVector3(0, 5, 0)));      // above: tan 22.5 * 10 = 4.14
    EXPECT_TRUE(outside(CVector3(0, -5, 0)));
    EXPECT_TRUE(outside(CVector3(0, 0, 9.5F)));  // beside: 8.28 allowed
    EXPECT_FALSE(outside(CVector3(0, 0, -8.0F)));
    for (const CPlane& plane : planes)
        EXPECT_NEAR(plane.Normal().Length(), 1.0F, 1e-5F);
}

// Width 0 makes the aspect 0 and with it the horizontal half angle, while the vertical one stays
// at 22.5 degrees. Hence a single report, and the caller still gets six planes.
TEST(CViewDesc, FrustumWithoutWidthReportsAndStillBuildsPlanes)
{
    SceneTest::AssertionRecorder recorder;
    CViewDesc view;
    view.SetViewport(0, 100);
    std::vector<CPlane> planes;
    view.FrustumPlanes(planes);
    EXPECT_EQ(planes.size(), 6U);
    ASSERT_EQ(recorder.assertions.size(), 1U);
    EXPECT_EQ(recorder.assertions[0], "halfFov > 0");
}
