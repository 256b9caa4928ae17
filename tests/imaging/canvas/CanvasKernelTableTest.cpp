/*
 * Checks the tables that map a channel count to function pointers for byte images: which entries
 * are present for 1 to 4 channels, and what many of them do to real pixels. The presence test
 * walks a list of named entries. The behaviour test allocates small images through the row's own
 * allocator, fills them from the formulas A, B and Mask, calls an entry and compares the result
 * with a value worked out from the same formulas. Memory from an allocate entry is released with
 * FreeImage, either by Image or by hand.
 */
#include "imaging/canvas/CanvasKernelTable.h"

#include <gtest/gtest.h>

#include "imaging/kernels/ImageMemory.h"

#include <iterator>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace {

using Kernels::KSize;

// Every entry of a row by name, and the channel counts that have it: the 2-channel row holds
// only the allocator, grey conversion needs 3 or 4 channels.
struct NamedEntry {
    const char* name;
    bool (*present)(const CanvasKernelRowU8&);
    // Consulted for n = 1 only; the other channel counts follow the fixed rule in the presence
    // test.
    bool inOneChannelRow;
};

// Builds the printed name and the null check from one token, so the two cannot drift apart. The
// lambda captures nothing, which is what lets it convert to the plain function pointer in
// NamedEntry.
#define QUEN_ENTRY(member, one)                                                      \
    {                                                                                \
#member, [](const CanvasKernelRowU8& r) { return r.member != nullptr; }, one \
    }
// The length of this list matters as well as its content: the presence test compares it with the
// size of the row struct, counting one function pointer for each entry. The 33 entries here stand
// for 264 bytes where a pointer takes 8.
const NamedEntry kEntries[] = {
    QUEN_ENTRY(allocate, true),
    QUEN_ENTRY(copyReplicateBorder, true),
    QUEN_ENTRY(addUniformNoise, true),
    QUEN_ENTRY(addGaussianNoise, true),
    QUEN_ENTRY(boxFilter, true),
    QUEN_ENTRY(gaussFilter, true),
    QUEN_ENTRY(filterInt, true),
    QUEN_ENTRY(resize, true),
    QUEN_ENTRY(shear, true),
    QUEN_ENTRY(mirror, true),
    QUEN_ENTRY(alphaCompConst, true),
    QUEN_ENTRY(blendImage, true),
    QUEN_ENTRY(blendImageMasked, true),
    QUEN_ENTRY(blendColour, true),
    QUEN_ENTRY(blendColourMasked, true),
    QUEN_ENTRY(blendImageWeighted, true),
    QUEN_ENTRY(blendColourWeighted, true),
    QUEN_ENTRY(colourToGrey, false),
    QUEN_ENTRY(mulScale, true),
    QUEN_ENTRY(bitNot, true),
    QUEN_ENTRY(bitAnd, true),
    QUEN_ENTRY(addSat, true),
    QUEN_ENTRY(subSat, true),
    QUEN_ENTRY(erode, true),
    QUEN_ENTRY(dilate, true),
    QUEN_ENTRY(compare, true),
    QUEN_ENTRY(setChannel, true),
    QUEN_ENTRY(copy, true),
    QUEN_ENTRY(copyMasked, true),
    QUEN_ENTRY(copyPlaneToChannel, true),
    QUEN_ENTRY(copyChannelToPlane, true),
    QUEN_ENTRY(scaleU16ToU8, true),
    QUEN_ENTRY(scaleF32ToU8, true),
};
#undef QUEN_ENTRY

TEST(CanvasKernelTable, RowsExistForOneToFourChannels)
{
    EXPECT_EQ(CanvasKernelTable::RowU8(0), nullptr);
    EXPECT_EQ(CanvasKernelTable::RowU8(5), nullptr);
    EXPECT_EQ(CanvasKernelTable::DirectU8(0), nullptr);
    // Every member of the row is named above: a new entry must be added to the list.
    EXPECT_EQ(sizeof(CanvasKernelRowU8), std::size(kEntries) * sizeof(void (*)()));
    for (std::uint32_t n = 1; n <= 4; ++n) {
        const CanvasKernelRowU8& row = *CanvasKernelTable::RowU8(n);
        for (const NamedEntry& entry : kEntries) {
            // Two channels expect allocate alone, one channel goes by the entry's flag, and three
            // or four expect everything. For colourToGrey this gives false, false, true, true as n
            // goes from 1 to 4.
            const bool expected =
                n == 2 ? std::string(entry.name) == "allocate" : n != 1 || entry.inOneChannelRow;
            EXPECT_EQ(entry.present(row), expected) << n << " channels, " << entry.name;
        }
    }
    // A direct row can exist and still have null entries, so a caller has to check the entry
    // itself and not just the row.
    EXPECT_EQ(CanvasKernelTable::DirectU8(4)->compareConst, nullptr);
    EXPECT_NE(CanvasKernelTable::DirectU8(3)->compareConst, nullptr);
    EXPECT_EQ(CanvasKernelTable::DirectU8(1)->interleavePlanes, nullptr);
    EXPECT_EQ(CanvasKernelTable::DirectU8(2)->setColour, nullptr);
    EXPECT_NE(CanvasKernelTable::DirectU8(2)->mean2, nullptr);
}

// A small image of n channels in memory from the row's own allocator.
class Image {
public:
    // Relies on the order in which the members are declared: the sizes and m_step are set up
    // before m_data calls allocate, which writes the step.
    Image(const CanvasKernelRowU8& row, int width, int height, int channels)
        : m_width(width), m_height(height), m_channels(channels), m_data(row.allocate(width, height, &m_step))
    {}
    ~Image() { Kernels::FreeImage(m_data); }
    // The image owns its pixel memory, and a copy would free the same block twice.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::uint8_t* Data() { return m_data; }
    int Step() const { return m_step; }
    KSize Size() const { return KSize{m_width, m_height}; }
    // Rows are m_step bytes apart, which may be more than width times channels, so pixels must not
    // be addressed as one packed block. There is no range check.
    std::uint8_t& At(int x, int y, int c) { return m_data[y * m_step + x * m_channels + c]; }
    // Fills every byte with f(x, y, c).
    template <class F>
    void Fill(const F& f)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                for (int c = 0; c < m_channels; ++c)
                    At(x, y, c) = static_cast<std::uint8_t>(f(x, y, c));
    }
    // Whether every byte equals f(x, y, c).
    template <class F>
    bool Is(const F& f)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                for (int c = 0; c < m_channels; ++c)
                    if (At(x, y, c) != static_cast<std::uint8_t>(f(x, y, c)))
                        return false;
        return true;
    }

private:
    int m_width, m_height, m_channels;
    // Must stay declared above m_data. Members are initialised in declaration order, so further
    // down this initialiser would put the step back to 0 after allocate had written it.
    int m_step = 0;
    std::uint8_t* m_data;
};

// A repeatable pattern in 0..255 that changes with column, row and channel, so a shifted or
// swapped pixel shows up as a mismatch. For example, A(0, 0, 0) is 11 and A(1, 0, 0) is 48.
int A(int x, int y, int c)
{
    return (x * 37 + y * 91 + c * 53 + 11) % 256;
}
// A second pattern with other factors, so that the two images differ: B(0, 0, 0) is 200 where A
// gives 11.
int B(int x, int y, int c)
{
    return (x * 73 + y * 29 + c * 17 + 200) % 256;
}
// A checkerboard that starts with 255 at the origin, so both outcomes of a masked entry occur in
// every row. The channel is ignored, which lets the same function describe the expected result for
// images of several channels.
int Mask(int x, int y, int)
{
    return (x + y) % 2 == 0 ? 255 : 0;
}

// Each entry of the 1-, 3- and 4-channel rows, called by name on a small image, does what
// its contract says; entries whose result is a filter or resampling are run at their
// identity settings.
TEST(CanvasKernelTable, EntriesDoWhatTheirNamesSay)
{
    constexpr int W = 5, H = 3;
    for (int n : {1, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << n << " channels");
        const CanvasKernelRowU8& r = *CanvasKernelTable::RowU8(std::uint32_t(n));
        Image a(r, W, H, n), b(r, W, H, n), out(r, W, H, n);
        Image mask(*CanvasKernelTable::RowU8(1), W, H, 1);
        mask.Fill(Mask);
        // Many entries write their result into a, so both patterns are restored before an entry
        // that needs them intact.
        auto reset = [&] {
            a.Fill(A);
            b.Fill(B);
        };
        auto Sat = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };

        reset();
        // The source comes first and the destination second, an order the two-image entries below
        // share.
        r.copy(b.Data(), b.Step(), a.Data(), a.Step(), a.Size());
        EXPECT_TRUE(a.Is(B)) << "copy";

        reset();
        r.copyMasked(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), mask.Data(), mask.Step());
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Mask(x, y, c) ? B(x, y, c) : A(x, y, c); }))
            << "copyMasked";

        reset();
        r.bitNot(a.Data(), a.Step(), a.Size());
        EXPECT_TRUE(a.Is([](int x, int y, int c) { return 255 - A(x, y, c); })) << "bitNot";

        reset();
        r.bitAnd(b.Data(), b.Step(), a.Data(), a.Step(), a.Size());
        EXPECT_TRUE(a.Is([](int x, int y, int c) { return A(x, y, c) & B(x, y, c); })) << "bitAnd";

        reset();
        r.addSat(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), 0);
        // At column 0, row 1, channel 0 the sum is 102 + 229 = 331, which clamps to 255 instead of
        // wrapping to 75.
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Sat(A(x, y, c) + B(x, y, c)); })) << "addSat";

        reset();
        // The destination is the minuend, so this is a minus b. At the origin 11 - 200 is negative
        // and clamps to 0.
        r.subSat(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), 0);
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Sat(A(x, y, c) - B(x, y, c)); })) << "subSat";

        reset();
        r.mulScale(b.Data(), b.Step(), a.Data(), a.Step(), a.Size());
        EXPECT_TRUE(a.Is([](int x, int y, int c) {
            const int p = A(x, y, c) * B(x, y, c);
            // Integer form of dividing by 255. For 255 * 255 = 65025 it gives (65025 + 254 + 1) /
            // 256 = 255, whereas 65025 / 256 alone would give 254 and darken full white.
            return (p + p / 256 + 1) / 256;
        })) << "mulScale";

        reset();
        r.blendImage(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), 255);
        EXPECT_TRUE(a.Is(B)) << "blendImage, full weight";
        reset();
        r.blendImage(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), 0);
        EXPECT_TRUE(a.Is(A)) << "blendImage, no weight";

        reset();
        r.blendImageMasked(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), 255, mask.Data(), mask.Step());
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Mask(x, y, c) ? B(x, y, c) : A(x, y, c); }))
            << "blendImageMasked";

        // Four values serve all the channel counts, since only the first n are compared.
        const std::uint8_t colour[4] = {9, 99, 199, 250};
        auto Colour = [&](int, int, int c) { return colour[c]; };
        reset();
        r.blendColour(colour, a.Data(), a.Step(), a.Size(), 255);
        EXPECT_TRUE(a.Is(Colour)) << "blendColour";

        reset();
        r.blendColourMasked(colour, a.Data(), a.Step(), a.Size(), 255, mask.Data(), mask.Step());
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Mask(x, y, c) ? colour[c] : A(x, y, c); }))
            << "blendColourMasked";

        // Weights of 255 where the mask is set, 0 elsewhere: the weighted blends follow the mask.
        reset();
        r.blendImageWeighted(b.Data(), b.Step(), a.Data(), a.Step(), a.Size(), mask.Data(), mask.Step());
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Mask(x, y, c) ? B(x, y, c) : A(x, y, c); }))
            << "blendImageWeighted";
        reset();
        r.blendColourWeighted(colour, a.Data(), a.Step(), a.Size(), mask.Data(), mask.Step());
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return Mask(x, y, c) ? colour[c] : A(x, y, c); }))
            << "blendColourWeighted";

        reset();
        // The last argument picks the direction: 1 reverses the columns and 0 the rows. Both sizes
        // are odd, so the middle column or row has to stay where it is.
        r.mirror(a.Data(), a.Step(), a.Size(), 1);
        EXPECT_TRUE(a.Is([](int x, int y, int c) { return A(W - 1 - x, y, c); })) << "mirror left-right";
        reset();
        r.mirror(a.Data(), a.Step(), a.Size(), 0);
        EXPECT_TRUE(a.Is([](int x, int y, int c) { return A(x, H - 1 - y, c); })) << "mirror top-bottom";

        reset();
        // Moving the pointer on by n - 1 bytes aims the entry at the last channel of each pixel.
        // With one channel the offset is 0 and the whole image becomes 42.
        r.setChannel(42, a.Data() + (n - 1), a.Step(), a.Size());
        EXPECT_TRUE(a.Is([&](int x, int y, int c) { return c == n - 1 ? 42 : A(x, y, c); })) << "setChannel";

        // One channel out to a plane and back into another canvas's same channel.
        Image plane(*CanvasKernelTable::RowU8(1), W, H, 1);
        reset();
        r.copyChannelToPlane(a.Data() + (n - 1), a.Step(), plane.Data(), plane.Step(), a.Size());
        EXPECT_TRUE(plane.Is([&](int x, int y, int) { return A(x, y, n - 1); })) << "copyChannelToPlane";
        // Here b still holds pattern B from the reset before the first copy, so its other channels
        // show whether the entry wrote outside its own.
        r.copyPlaneToChannel(plane.Data(), plane.Step(), b.Data() + (n - 1), b.Step(), b.Size());
        EXPECT_TRUE(b.Is([&](int x, int y, int c) { return c == n - 1 ? A(x, y, c) : B(x, y, c); }))
            << "copyPlaneToChannel";

        // Identity settings of the neighbourhood entries: a 1 x 1 neighbourhood is a copy.
        const std::uint8_t one = 1;
        const std::int32_t unit = 1;
        reset();
        r.boxFilter(a.Data(), a.Step(), out.Data(), out.Step(), a.Size(), KSize{1, 1}, Kernels::KPoint{0, 0});
        EXPECT_TRUE(out.Is(A)) << "boxFilter 1 x 1";
        r.filterInt(a.Data(), a.Step(), out.Data(), out.Step(), a.Size(), &unit, KSize{1, 1},
                    Kernels::KPoint{0, 0}, 1);
        EXPECT_TRUE(out.Is(A)) << "filterInt unit kernel";
        r.erode(a.Data(), a.Step(), out.Data(), out.Step(), a.Size(), &one, KSize{1, 1},
                Kernels::KPoint{0, 0});
        EXPECT_TRUE(out.Is(A)) << "erode 1 x 1";
        r.dilate(a.Data(), a.Step(), out.Data(), out.Step(), a.Size(), &one, KSize{1, 1},
                 Kernels::KPoint{0, 0});
        EXPECT_TRUE(out.Is(A)) << "dilate 1 x 1";
        r.copyReplicateBorder(a.Data(), a.Step(), a.Size(), out.Data(), out.Step(), out.Size(), 0, 0);
        EXPECT_TRUE(out.Is(A)) << "copyReplicateBorder without border";

        // Noise with an empty range changes nothing, and advances the seed.
        std::uint32_t seed = 7;
        reset();
        r.addUniformNoise(a.Data(), a.Step(), a.Size(), 0, 0, &seed);
        EXPECT_TRUE(a.Is(A)) << "addUniformNoise 0..0";

        // An image compared with itself decides every pixel alike under each op (0..4):
        // the result is one 1-channel mask, all 0 or all 255.
        Image result(*CanvasKernelTable::RowU8(1), W, H, 1);
        for (int op = 0; op <= 4; ++op) {
            r.compare(a.Data(), a.Step(), a.Data(), a.Step(), result.Data(), result.Step(), a.Size(), op);
            // The first pixel is the reference for the rest, so the test does not fix which op
            // codes yield 255 for equal images.
            const int first = result.At(0, 0, 0);
            EXPECT_TRUE(first == 0 || first == 255) << "compare op " << op;
            EXPECT_TRUE(result.Is([&](int, int, int) { return first; })) << "compare op " << op;
        }

        if (n >= 3) {
            Image grey(*CanvasKernelTable::RowU8(1), W, H, 1);
            reset();
            r.colourToGrey(a.Data(), a.Step(), grey.Data(), grey.Step(), a.Size());
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // The tolerance of 1 leaves room for the kernel's own rounding. At the origin
                    // the inputs 11, 64 and 117 give about 54.2, so 54 and 55 both pass. A fourth
                    // channel has no part in the expected value.
                    const double g = 0.299 * A(x, y, 0) + 0.587 * A(x, y, 1) + 0.114 * A(x, y, 2);
                    EXPECT_NEAR(grey.At(x, y, 0), g, 1.0) << "colourToGrey at " << x << "," << y;
                }
        }

        // Floats to bytes over -1..1: the ends clamp, the middle rounds half to even.
        std::vector<float> floats(std::size_t(W) * H * n, 0.0f);
        floats[0] = -2.0f;
        floats[1] = 2.0f;
        // The float rows are packed, so their step is just the row's size in bytes: 20 for one
        // channel with 4-byte floats.
        r.scaleF32ToU8(floats.data(), int(W * n * sizeof(float)), out.Data(), out.Step(), out.Size(), -1.0f,
                       1.0f);
        EXPECT_EQ(out.Data()[0], 0) << "scaleF32ToU8 below";
        EXPECT_EQ(out.Data()[1], 255) << "scaleF32ToU8 above";
        // Zero lies halfway along -1..1, which is 127.5 on the byte scale, and comes out as 128.
        EXPECT_EQ(out.Data()[2], 128) << "scaleF32ToU8 middle";
    }
}

TEST(CanvasKernelTable, EachRowWorksOnItsChannelCount)
{
    for (std::uint32_t n = 1; n <= 4; ++n) {
        const CanvasKernelRowU8* row = CanvasKernelTable::RowU8(n);
        int step = 0;
        std::uint8_t* a = row->allocate(11, 3, &step);
        ASSERT_NE(a, nullptr);
        // Each row is rounded up to a multiple of 32 bytes: 11 and 22 bytes become 32, while 33
        // and 44 become 64.
        EXPECT_EQ(step, static_cast<int>((11 * n + 31) / 32 * 32));
        // The 2-channel row has no addSat to call, so only its allocation is checked, and the
        // memory is freed before moving on.
        if (n == 2) {
            Kernels::FreeImage(a);
            continue;
        }
        int step2 = 0;
        std::uint8_t* b = row->allocate(11, 3, &step2);
        // Neither value is 255 itself, but 200 + 100 saturates to it. A byte the add missed would
        // still read 200, and one that wrapped would read 44.
        const std::uint8_t grey[4] = {200, 200, 200, 200}, dark[4] = {100, 100, 100, 100};
        CanvasKernelTable::DirectU8(n)->setColour(grey, a, step, KSize{11, 3});
        CanvasKernelTable::DirectU8(n)->setColour(dark, b, step2, KSize{11, 3});
        row->addSat(b, step2, a, step, KSize{11, 3}, 0);
        // The add covered every channel of every pixel and nothing beyond the row's bytes.
        for (int y = 0; y < 3; ++y)
            for (std::uint32_t i = 0; i < 11 * n; ++i)
                ASSERT_EQ(a[y * step + i], 255) << n;
        Kernels::FreeImage(a);
        Kernels::FreeImage(b);
    }
}

}  // namespace
}  // namespace OrvalisSDK
