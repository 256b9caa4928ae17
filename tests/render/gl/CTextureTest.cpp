/*
 * Checks the texture helpers and the byte, cube and float texture classes against worked tables
 * and against what GL reports back. The first tests call plain functions that pick sizes, formats
 * and mip levels from numbers alone; the TextureLive tests build real textures through a resource
 * manager. The round-trip tests there share one path: a pattern canvas is filled together with a
 * packed copy, a texture is constructed from the canvas, Bind() uploads it, and the texels read
 * back are compared with the copy. Bind() has to come before a read-back, since GL answers for the
 * texture bound to the target. Memory counts are checked beside the contents, so a leak or a
 * double count shows up too.
 */
#include "render/gl/CTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/canvas/LogEncoding.h"
#include "render/gl/CCubeTexture.h"
#include "render/gl/CFloatTexture.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {
namespace {

using GLResourceTest::LevelParameter;
using GLResourceTest::Owner;
using GLResourceTest::ReadTexture;
using RenderTest::LogRecorder;

// One stamp serves the whole set of tests here, because none of them compares stamps; the
// constructors just need one to be passed.
const CDirtyStamp kTextureStamp;

// Gives each coordinate its own odd multiplier, so swapped axes, channels or faces change the
// bytes. The sum wraps modulo 256: x 1, y 2, c 1, seed 0 gives 37 + 202 + 59 + 3 = 301, stored as
// 45.
uint8_t PatternByte(uint32_t x, uint32_t y, uint32_t c, uint32_t seed)
{
    return static_cast<uint8_t>(x * 37 + y * 101 + c * 59 + seed * 17 + 3);
}

// A canvas of distinct bytes and their tightly packed copy.
std::unique_ptr<CCanvasU8> PatternCanvas(uint32_t w, uint32_t h, uint32_t channels, uint32_t seed,
                                         std::vector<uint8_t>* packed = nullptr)
{
    auto canvas = std::make_unique<CCanvasU8>(w, h, channels, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                *canvas->PixelU8(x, y, c) = PatternByte(x, y, c, seed);
                // Bytes are appended in row, column, channel order, which is the order a tight
                // read-back returns. The vector is not cleared first, so callers must pass an
                // empty one.
                if (packed)
                    packed->push_back(PatternByte(x, y, c, seed));
            }
    return canvas;
}

// Float values spread over 0..1 (the range the log code is made for).
std::unique_ptr<CCanvasF32> FloatCanvas(uint32_t w, uint32_t h, uint32_t channels, std::vector<float>& packed)
{
    auto canvas = std::make_unique<CCanvasF32>(w, h, channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // Dividing by 255 keeps the value within 0..1 at both ends: byte 0 gives 0.0 and
                // byte 255 gives 1.0.
                const float v = float(PatternByte(x, y, c, 1)) / 255.0f;
                *canvas->PixelF32(x, y, c) = v;
                packed.push_back(v);
            }
    return canvas;
}

// Takes the read-back format from the same table that names the byte formats, so a one-channel
// texture is read as luminance or alpha to match its flag.
GLenum PixelFormat(unsigned channels, bool luminance)
{
    return ByteTextureFormat(channels, luminance).format;
}

TEST(Texture, NearestPowerOfTwo)
{
    // The nearer power wins and a tie goes down: 3, 6 and 768 lie exactly halfway and give 2, 4
    // and 512, while 7 and 800 are past halfway and go up. Zero stays zero, and results stop at 1
    // << 28, so even 0xFFFFFFFF does not overflow.
    const unsigned cases[][2] = {{0, 0},
                                 {1, 1},
                                 {2, 2},
                                 {3, 2},
                                 {5, 4},
                                 {6, 4},
                                 {7, 8},
                                 {700, 512},
                                 {800, 1024},
                                 {768, 512},
                                 {1u << 27, 1u << 27},
                                 {(1u << 28) + 5, 1u << 28},
                                 {0xFFFFFFFFu, 1u << 28}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], NearestPowerOfTwo(c[0])) << c[0];
}

TEST(Texture, SizeFromCanvas)
{
    // ew and eh are the expected width and height for a w x h canvas under the limit max.
    struct Case {
        unsigned w, h, max;
        bool rect;
        unsigned ew, eh;
    };
    // Without rect each side is rounded to a power of two and capped separately: 700 x 300 becomes
    // 512 x 256, and 5000 goes to 4096, then to the cap of 2048. With rect the proportions are
    // kept and a canvas is shrunk only if it exceeds the limit: 300 * 512 / 700 = 219.4 gives 219,
    // while 300 x 200 is left alone. A zero side stays zero.
    const Case cases[] = {
        {700, 300, 512, false, 512, 256}, {700, 300, 512, true, 512, 219},  {300, 700, 512, true, 219, 512},
        {300, 200, 512, true, 300, 200},  {5000, 10, 2048, false, 2048, 8}, {0, 0, 512, false, 0, 0},
        {64, 0, 32, true, 32, 0},
    };
    for (const Case& c : cases) {
        // Starting from 1 makes the rows that expect 0 meaningful: they pass only if the function
        // really writes its outputs.
        unsigned w = 1, h = 1;
        CanvasTextureSize(c.w, c.h, c.max, c.rect, w, h);
        EXPECT_EQ(c.ew, w) << c.w << "x" << c.h << " rect " << c.rect;
        EXPECT_EQ(c.eh, h) << c.w << "x" << c.h << " rect " << c.rect;
    }
}

// Copies a level into a std::vector of the same element type, so that EXPECT_EQ can compare it
// with a vector literal or with the result of ReadTexture.
template <class T>
std::vector<T> Plain(const TextureLevel<T>& level)
{
    return std::vector<T>(level.begin(), level.end());
}

TEST(Texture, MipChainAveragesBlocksThenPairs)
{
    // 3 x 2, one channel: the odd last column is dropped.
    ByteLevels levels{{10, 20, 99, 30, 41, 99}};
    // One call appends the whole chain behind level 0, halving until both sides are 1. Here 3 x 2
    // goes straight to 1 x 1, so two levels result.
    AppendMipChain(levels, 3, 2, 1);
    ASSERT_EQ(2u, levels.size());
    EXPECT_EQ((std::vector<uint8_t>{25}), Plain(levels[1]));  // (10+20+30+41) >> 2

    // 1 x 4 halves in vertical pairs; 4 x 1 in horizontal pairs.
    levels = {{1, 4, 10, 21}};
    AppendMipChain(levels, 1, 4, 1);
    ASSERT_EQ(3u, levels.size());
    // Byte averages are truncated: (1 + 4) / 2 = 2.5 gives 2 and (10 + 21) / 2 = 15.5 gives 15.
    // The next level is built from these truncated values, (2 + 15) / 2 = 8.5 giving 8, not from
    // level 0.
    EXPECT_EQ((std::vector<uint8_t>{2, 15}), Plain(levels[1]));
    EXPECT_EQ((std::vector<uint8_t>{8}), Plain(levels[2]));
    FloatLevels floats{{1.0f, 2.0f, 4.0f, 8.0f}};
    AppendMipChain(floats, 4, 1, 1);
    ASSERT_EQ(3u, floats.size());
    // Float levels keep their fractions: (1 + 2) / 2 = 1.5, (4 + 8) / 2 = 6, then (1.5 + 6) / 2 =
    // 3.75. These are exact in binary, so plain equality is fine.
    EXPECT_EQ((std::vector<float>{1.5f, 6.0f}), Plain(floats[1]));
    EXPECT_EQ((std::vector<float>{3.75f}), Plain(floats[2]));

    // Channels are averaged separately.
    levels = {{0, 100, 2, 100, 4, 100, 6, 101}};
    AppendMipChain(levels, 2, 2, 2);
    // The texels are interleaved pairs: the first channel is (0 + 2 + 4 + 6) / 4 = 3, the second
    // (100 + 100 + 100 + 101) / 4 = 100.25, cut to 100. Mixing the channels would give neither
    // number.
    EXPECT_EQ((std::vector<uint8_t>{3, 100}), Plain(levels[1]));

    // Level counts: 256 x 256 and 256 x 1 both have 9.
    for (unsigned h : {256u, 1u}) {
        // The longer side sets the length of the chain: 256 is halved eight times to reach 1,
        // which with level 0 makes 9, and a side already at 1 stays there.
        levels = {TextureLevel<uint8_t>(256 * h, 0)};
        AppendMipChain(levels, 256, h, 1);
        EXPECT_EQ(9u, levels.size()) << h;
    }
}

TEST(Texture, FloatFormatChoice)
{
    // Local names for the vendor numbers that ChooseFloatTextureFormat takes as a plain int.
    const int ATI = 1, NVIDIA = 2, MESA = 4;
    struct Case {
        int vendor;
        unsigned channels, precision;
        bool hilo, floats;
        GLenum internal;
        bool log, nearest;
    };
    // Above 16 bits of precision the result is a 32-bit float format with nearest filtering, if
    // floats are supported; this outranks HILO, as the NVIDIA row with precision 24 shows. At 16
    // or less, ATI rounds the precision up to 8, 12 or 16 bits (9 gives 12) and log-encodes just
    // the 8-bit case. The other rows fall back to log-encoded 8-bit formats, except NVIDIA with
    // two channels and HILO. Channel counts 0 and 5 give internal format 0.
    const Case cases[] = {
        {ATI, 1, 8, false, true, GL_LUMINANCE8, true, false},
        {ATI, 2, 12, false, true, GL_LUMINANCE12_ALPHA12, false, false},
        {ATI, 3, 16, false, true, GL_RGB16, false, false},
        {ATI, 4, 9, false, true, GL_RGBA12, false, false},
        {NVIDIA, 2, 12, true, true, GL_HILO16_NV, false, false},
        {NVIDIA, 2, 12, false, true, GL_LUMINANCE8_ALPHA8, true, false},  // driver without the format
        {NVIDIA, 1, 12, true, true, GL_LUMINANCE8, true, false},
        {NVIDIA, 3, 16, true, true, GL_RGB8, true, false},
        {NVIDIA, 4, 8, true, true, GL_RGBA8, true, false},
        {MESA, 1, 12, false, true, GL_LUMINANCE8, true, false},
        {MESA, 2, 16, false, true, GL_LUMINANCE8_ALPHA8, true, false},
        {MESA, 3, 12, false, true, GL_RGB8, true, false},
        {MESA, 4, 12, false, true, GL_RGBA8, true, false},
        {MESA, 1, 24, false, true, GL_LUMINANCE32F_ARB, false, true},
        {NVIDIA, 2, 24, true, true, GL_LUMINANCE_ALPHA32F_ARB, false, true},
        {ATI, 3, 17, false, true, GL_RGB32F_ARB, false, true},
        {MESA, 4, 32, false, true, GL_RGBA32F_ARB, false, true},
        {MESA, 4, 32, false, false, GL_RGBA8, true, false},  // no float textures
        {MESA, 0, 12, false, true, 0, false, false},
        {MESA, 5, 12, false, true, 0, false, false},
    };
    for (const Case& c : cases) {
        const CFloatTextureFormat f =
            ChooseFloatTextureFormat(c.vendor, c.channels, c.precision, c.hilo, c.floats);
        EXPECT_EQ(c.internal, f.internal) << c.vendor << " " << c.channels << " " << c.precision;
        EXPECT_EQ(c.log, f.logEncoded) << c.vendor << " " << c.channels << " " << c.precision;
        EXPECT_EQ(c.nearest, f.nearestOnly) << c.vendor << " " << c.channels << " " << c.precision;
    }
}

TEST(Texture, BytesPerTexel)
{
    // Sizes are whole bytes with part bytes rounded up: GL_RGB12 has 36 bits, so 5 bytes, while
    // GL_LUMINANCE12_ALPHA12 has 24 bits and needs exactly 3.
    const std::pair<GLenum, unsigned> cases[] = {
        {GL_ALPHA8, 1},
        {GL_LUMINANCE8_ALPHA8, 2},
        {GL_RGB8, 3},
        {GL_RGBA8, 4},
        {GL_RGB12, 5},
        {GL_RGBA12, 6},
        {GL_RGBA16, 8},
        {GL_HILO16_NV, 4},
        {GL_RGB32F_ARB, 12},
        {GL_RGBA32F_ARB, 16},
        {GL_LUMINANCE12_ALPHA12, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, BytesPerTexel(c.first)) << std::hex << c.first;
    LogRecorder recorder;
    // A format outside the table yields 0 and an assertion, so the recorder must already exist
    // when the call is made.
    EXPECT_EQ(0u, BytesPerTexel(GL_DEPTH_COMPONENT24));
    EXPECT_TRUE(recorder.Asserted("0"));
}

// Brings in the manager, support and overrides of GLFixture for the tests that need GL; the TEST
// cases above run without it.
class TextureLive : public GLResourceTest::GLFixture {};

TEST_F(TextureLive, RawTargetsAndStorage)
{
    struct Case {
        unsigned w, h, flags;
        GLenum target;
        const wchar_t* name;
    };
    // Without a flag the size picks the target: 640 x 480 is not made of powers of two and becomes
    // a rectangle, 512 x 256 and the empty size become 2D. The flag forces a rectangle even for 16
    // x 16.
    const Case cases[] = {
        {640, 480, 0, GL_TEXTURE_RECTANGLE_ARB, L"RECT"},
        {512, 256, 0, GL_TEXTURE_2D, L"2D"},
        {0, 0, 0, GL_TEXTURE_2D, L"2D"},
        {16, 16, TEXTURE_RECTANGLE, GL_TEXTURE_RECTANGLE_ARB, L"RECT"},
    };
    for (const Case& c : cases) {
        // The texture lives for one pass of the loop. Its destructor must give its bytes back, or
        // the exact memory check of the next pass would see the sum of both.
        CTexture texture(m_manager.get(), c.w, c.h, 3, nullptr, 0, kTextureStamp, c.flags);
        EXPECT_EQ(c.target, texture.Target()) << c.w << "x" << c.h;
        EXPECT_EQ(c.name, texture.TargetName());
        EXPECT_FALSE(texture.IsMipmapped());
        texture.Bind();
        EXPECT_EQ(GLint(c.w), LevelParameter(c.target, 0, GL_TEXTURE_WIDTH));
        EXPECT_EQ(GLint(c.w * c.h * 3), m_manager->TextureMemory());
    }
    EXPECT_EQ(0, m_manager->TextureMemory());
    EXPECT_EQ(0u, m_manager->NakedTextureCount());
}

TEST_F(TextureLive, ByteCanvasesRoundTripIn2DAndRectangleTextures)
{
    struct Case {
        unsigned channels, flags;
        GLenum internal;
    };
    const Case cases[] = {
        {1, TEXTURE_LUMINANCE, GL_LUMINANCE8},
        {1, 0, GL_ALPHA8},
        {2, 0, GL_LUMINANCE8_ALPHA8},
        {3, 0, GL_RGB8},
        {4, 0, GL_RGBA8},
    };
    for (const Case& c : cases) {
        for (bool rectangle : {false, true}) {
            // Rectangles keep the canvas's own (odd) size; 2D sizes are powers of two.
            const unsigned w = rectangle ? 5 : 8, h = rectangle ? 3 : 4;
            std::vector<uint8_t> expected;
            // The canvas already has the size the texture will get, so nothing is resampled and
            // the bytes can be compared exactly. The 5 texel rows of the rectangle also take in
            // row lengths that are not multiples of four, where a wrong GL row alignment would
            // shift the data.
            auto canvas = PatternCanvas(w, h, c.channels, c.channels, &expected);
            const unsigned flags = c.flags | (rectangle ? unsigned(TEXTURE_RECTANGLE) : 0u);
            CTexture texture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(), CNV_INTERP_LINEAR,
                             2048, flags);
            const GLenum target = rectangle ? GLenum(GL_TEXTURE_RECTANGLE_ARB) : GLenum(GL_TEXTURE_2D);
            ASSERT_EQ(target, texture.Target());
            ASSERT_EQ(w, texture.Width());
            texture.Bind();
            ASSERT_NE(0u, texture.Id());
            EXPECT_EQ(GLint(c.internal), LevelParameter(target, 0, GL_TEXTURE_INTERNAL_FORMAT))
                << c.channels << " rect " << rectangle;
            // c.flags != 0 stands for luminance here because TEXTURE_LUMINANCE is the only flag
            // used in the table; the rectangle bit is added to the separate local flags. A row
            // with another flag would need a proper bit test.
            const auto got = ReadTexture<uint8_t>(target, 0, PixelFormat(c.channels, c.flags != 0),
                                                  GL_UNSIGNED_BYTE, expected.size());
            EXPECT_EQ(expected, got) << c.channels << " rect " << rectangle;
            EXPECT_EQ(w * h * c.channels, texture.GPUMemory());
            EXPECT_EQ(GL_NO_ERROR, glGetError());
        }
    }
}

TEST_F(TextureLive, MipmappedCanvasUploadsItsChain)
{
    std::vector<uint8_t> expected;
    auto canvas = PatternCanvas(4, 2, 3, 0, &expected);
    CTexture texture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(), CNV_INTERP_LINEAR, 2048,
                     TEXTURE_MIPMAP | TEXTURE_KEEP_DATA);
    EXPECT_TRUE(texture.IsMipmapped());
    EXPECT_EQ(3u, texture.Levels());
    texture.Bind();
    texture.SetLinearFiltering();
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, minFilter);
    // The expected chain is rebuilt from the packed copy with AppendMipChain, whose arithmetic has
    // its own test above; this one shows that the levels reach GL unchanged.
    ByteLevels chain{TextureLevel<uint8_t>(expected.begin(), expected.end())};
    AppendMipChain(chain, 4, 2, 3);
    EXPECT_EQ(Plain(chain[1]), ReadTexture<uint8_t>(GL_TEXTURE_2D, 1, GL_RGB, GL_UNSIGNED_BYTE, 2 * 3));
    EXPECT_EQ(Plain(chain[2]), ReadTexture<uint8_t>(GL_TEXTURE_2D, 2, GL_RGB, GL_UNSIGNED_BYTE, 3));
    // Levels of 4 x 2, 2 x 1 and 1 x 1 with three bytes per texel: 24 + 6 + 3 = 33.
    EXPECT_EQ(unsigned(4 * 2 * 3 + 2 * 3 + 3), texture.GPUMemory());
}

TEST_F(TextureLive, MipmappedSidesStopAt4096)
{
    auto canvas = PatternCanvas(8192, 1, 1, 0);
    // The limit passed in is 8192, yet the mipmapped width ends at 4096. As 4096 is 2 to the 12th,
    // the chain has 12 + 1 = 13 levels.
    CTexture texture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(), CNV_INTERP_NEAREST, 8192,
                     TEXTURE_MIPMAP | TEXTURE_LUMINANCE);
    EXPECT_EQ(4096u, texture.Width());
    EXPECT_EQ(13u, texture.Levels());
}

TEST_F(TextureLive, UploadHappensOnceAndReleaseStartsOver)
{
    std::vector<uint8_t> expected;
    auto canvas = PatternCanvas(2, 2, 4, 0, &expected);
    // Created on the heap because its life ends through EraseTexture() below; the pointer must not
    // be used after that call. TEXTURE_KEEP_DATA matters too, as the second upload draws on the
    // kept copy.
    CTexture* texture = new CTexture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(),
                                     CNV_INTERP_LINEAR, 64, TEXTURE_KEEP_DATA);
    texture->Bind();
    const GLuint first = texture->Id();
    texture->Bind();  // nothing uploaded or counted again
    // 2 x 2 texels of four bytes make 16; a second upload that was counted again would show 32.
    EXPECT_EQ(16, m_manager->TextureMemory());
    texture->Release();
    EXPECT_EQ(0u, texture->Id());
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_EQ(0, m_manager->TextureMemory());
    EXPECT_FALSE(glIsTexture(first));
    texture->Bind();  // a new name, the kept copy uploaded again
    // Compared with zero rather than with first, because GL is free to hand out a deleted name
    // again.
    EXPECT_NE(0u, texture->Id());
    EXPECT_EQ(expected, ReadTexture<uint8_t>(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, expected.size()));
    texture->Reload();
    EXPECT_EQ(16, m_manager->TextureMemory());
    m_manager->EraseTexture(Owner(0), 1);
    EXPECT_EQ(0, m_manager->TextureMemory());
    EXPECT_EQ(nullptr, m_manager->FindTexture(Owner(0), 1));
}

TEST_F(TextureLive, CubeFacesRoundTrip)
{
    for (unsigned channels = 1; channels <= 4; ++channels) {
        std::vector<uint8_t> expected[CCubeTexture::kFaces];
        // These own the canvases, while faces holds bare pointers to them, so they must outlive
        // the construction of the cube.
        std::unique_ptr<CCanvasU8> canvases[CCubeTexture::kFaces];
        CCanvas* faces[CCubeTexture::kFaces];
        for (unsigned f = 0; f < CCubeTexture::kFaces; ++f) {
            // The face index is the seed, so the six faces differ and a face uploaded to the wrong
            // target fails the comparison.
            canvases[f] = PatternCanvas(4, 4, channels, f, &expected[f]);
            faces[f] = canvases[f].get();
        }
        CCubeTexture cube(m_manager.get(), Owner(0), 1, kTextureStamp, faces, TEXTURE_MIPMAP);
        EXPECT_EQ(L"CUBE", cube.TargetName());
        EXPECT_EQ(3u, cube.Levels());
        cube.Bind();
        cube.SetPriority(1.0f);
        // Setting a priority on a cube is expected to have no effect: it still reads 0.
        EXPECT_EQ(0.0f, cube.Priority());
        const GLenum format = CubeTextureFormat(channels).format;
        for (unsigned f = 0; f < CCubeTexture::kFaces; ++f) {
            // The six face targets are consecutive values in GL, starting at positive X, so adding
            // the index reaches each of them.
            const GLenum faceTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + f;
            EXPECT_EQ(expected[f],
                      ReadTexture<uint8_t>(faceTarget, 0, format, GL_UNSIGNED_BYTE, expected[f].size()))
                << channels << " face " << f;
            EXPECT_EQ(1, LevelParameter(faceTarget, 2, GL_TEXTURE_WIDTH));
        }
        // The cost per texel comes from the internal format chosen, not from the channel count of
        // the canvas. Each face has 16 + 4 + 1 = 21 texels over its three levels.
        EXPECT_EQ(6u * (16 + 4 + 1) * BytesPerTexel(cube.InternalFormat()), cube.GPUMemory());
        EXPECT_EQ(GL_NO_ERROR, glGetError()) << channels;
    }
}

TEST_F(TextureLive, CubeFaceThatDoesNotFitIsZeroed)
{
    auto good = PatternCanvas(2, 2, 3, 0);
    auto wrongChannels = PatternCanvas(2, 2, 4, 0);
    // Face 1 (negative X) has four channels where the first face has three, and face 2 (positive
    // Y) is null. Each raises one assertion and is filled with zeros, 2 * 2 * 3 = 12 bytes, while
    // the cube itself stays usable.
    CCanvas* faces[CCubeTexture::kFaces] = {good.get(), wrongChannels.get(), nullptr,
                                            good.get(), good.get(),          good.get()};
    LogRecorder recorder;
    CCubeTexture cube(m_manager.get(), Owner(0), 1, kTextureStamp, faces, 0);
    EXPECT_EQ(2u, recorder.assertions.size());
    cube.Bind();
    for (GLenum face : {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y})
        EXPECT_EQ(std::vector<uint8_t>(12, 0), ReadTexture<uint8_t>(face, 0, GL_RGB, GL_UNSIGNED_BYTE, 12));
}

// A face size from an image file (here 100 wide, one pixel high) must not
// turn into six squares beyond the texture limit (20: 16 is the largest
// power of two within it).
TEST_F(TextureLive, CubeFacesAreCappedAtTheTextureLimit)
{
    CRenderInitOptions options;
    options.maxTextureSize = 20;
    // The test needs its own support and manager to get the small limit. They are declared before
    // the cube so that it is destroyed first, while the manager it was given still exists.
    CRenderSupport support(options, m_overrides, CRenderTestResults());
    CGLResourceManager manager(&support);
    auto strip = PatternCanvas(100, 1, 1, 0);
    CCanvas* faces[CCubeTexture::kFaces];
    for (CCanvas*& face : faces)
        face = strip.get();
    CCubeTexture cube(&manager, Owner(0), 1, kTextureStamp, faces, 0);
    EXPECT_EQ(16u, cube.Width());
    cube.Bind();
    EXPECT_EQ(16, LevelParameter(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(6u * 16 * 16, cube.GPUMemory());
}

TEST_F(TextureLive, FloatCanvasesRoundTripLogEncodedAndAsFloats)
{
    // This driver's vendor row: log-encoded 8-bit codes up to 16 bits of
    // precision, 32-bit floats (nearest only) above.
    ASSERT_EQ(CRenderSupport::VENDOR_OTHER, m_support->Vendor());
    // Both tables are indexed by channels - 1.
    const GLenum log8[] = {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8};
    const GLenum float32[] = {GL_LUMINANCE32F_ARB, GL_LUMINANCE_ALPHA32F_ARB, GL_RGB32F_ARB, GL_RGBA32F_ARB};
    for (unsigned channels = 1; channels <= 4; ++channels) {
        // One value on each side of the 16-bit boundary, so that both kinds of storage are
        // covered.
        for (unsigned precision : {12u, 24u}) {
            for (bool rectangle : {false, true}) {
                std::vector<float> values;
                // 4 x 2 is a valid size for both targets, so the values are not resampled and can
                // be compared for exact equality.
                auto canvas = FloatCanvas(4, 2, channels, values);
                const unsigned flags = rectangle ? unsigned(TEXTURE_RECTANGLE) : 0u;
                CFloatTexture texture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(), 64,
                                      precision, flags);
                const bool log = precision <= 16;
                EXPECT_EQ(log ? log8[channels - 1] : float32[channels - 1], texture.InternalFormat());
                EXPECT_EQ(log, texture.IsLogEncoded());
                texture.Bind();
                texture.SetLinearFiltering();
                const GLenum target = texture.Target();
                GLint magFilter = 0;
                glGetTexParameteriv(target, GL_TEXTURE_MAG_FILTER, &magFilter);
                // Linear filtering is granted only to log-encoded 2D textures; float storage and
                // rectangles stay at nearest although linear was asked for.
                EXPECT_EQ(log && !rectangle ? GL_LINEAR : GL_NEAREST, magFilter);
                const GLenum format = FloatTexturePixelFormat(texture.InternalFormat(), channels);
                if (log) {
                    // The canvas values run over 0..1 and are stretched to -1..1 before encoding:
                    // 0 becomes -1, 0.5 becomes 0 and 1 stays 1.
                    std::vector<uint8_t> codes;
                    for (float v : values)
                        codes.push_back(LogEncode(2.0f * v - 1.0f));
                    EXPECT_EQ(codes, ReadTexture<uint8_t>(target, 0, format, GL_UNSIGNED_BYTE, codes.size()))
                        << channels << " " << precision << " rect " << rectangle;
                } else {
                    EXPECT_EQ(values, ReadTexture<float>(target, 0, format, GL_FLOAT, values.size()))
                        << channels << " " << precision << " rect " << rectangle;
                }
                EXPECT_EQ(8 * BytesPerTexel(texture.InternalFormat()), texture.GPUMemory());
                EXPECT_EQ(GL_NO_ERROR, glGetError());
            }
        }
    }
}

TEST_F(TextureLive, FloatCanvasIsResampledOnlyWhenTheSizeDiffers)
{
    std::vector<float> values;
    auto canvas = FloatCanvas(6, 2, 1, values);  // 6 wide: the 2D texture is 4 wide
    CFloatTexture texture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(), 64, 24u, TEXTURE_MIPMAP);
    EXPECT_EQ(4u, texture.Width());
    EXPECT_EQ(2u, texture.Height());
    // The levels are 4 x 2, 2 x 1 and 1 x 1. The width of 4 comes from the tie rule, 6 being
    // halfway between 4 and 8.
    EXPECT_EQ(3u, texture.Levels());
    texture.Bind();
    EXPECT_EQ(1, LevelParameter(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH));
    // The source canvas is only read.
    EXPECT_EQ(6u, canvas->Width());
    // With one channel, index 5 is the last texel of the first row, which a 4 texel wide result
    // written back into the canvas would no longer hold.
    EXPECT_EQ(values[5], *canvas->PixelF32(5, 0, 0));
}

TEST_F(TextureLive, RawFloatTextureReportsMipAndLogRequests)
{
    LogRecorder recorder;
    // This constructor takes flags before precision, whereas the one taking a canvas has precision
    // before flags. Precision 12 would normally select log encoding on this driver, so both the
    // mipmap and the log request are reported.
    CFloatTexture storage(m_manager.get(), 8, 8, 4, nullptr, 0, kTextureStamp, TEXTURE_MIPMAP, 12);
    EXPECT_TRUE(recorder.Asserted("m_mipped == false"));
    EXPECT_TRUE(recorder.Asserted("m_logEncode == false"));
    CFloatTexture floats(m_manager.get(), 640, 480, 4, nullptr, 0, kTextureStamp, 0, 32);
    EXPECT_EQ(GLenum(GL_TEXTURE_RECTANGLE_ARB), floats.Target());
    floats.Bind();
    EXPECT_EQ(GLint(GL_RGBA32F_ARB), LevelParameter(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT));
    // Four 32-bit floats take 16 bytes per texel, so 640 * 480 * 16 = 4915200 bytes.
    EXPECT_EQ(640u * 480 * 16, floats.GPUMemory());
}

TEST_F(TextureLive, CreateCanvasTextureByElementSize)
{
    // A null canvas is answered with a null result instead of an empty texture, unlike
    // constructing CTexture directly.
    EXPECT_EQ(nullptr, CreateCanvasTexture(m_manager.get(), Owner(0), 1, kTextureStamp, nullptr, 2, 512, 9));
    auto bytes = PatternCanvas(4, 4, 1, 0);
    CTextureBase* byteTexture = CreateCanvasTexture(m_manager.get(), Owner(0), 1, kTextureStamp, bytes.get(),
                                                    CNV_INTERP_LINEAR, 512, 0);
    ASSERT_NE(nullptr, dynamic_cast<CTexture*>(byteTexture));
    // The factory makes a one-channel canvas luminance although flags is 0; the CTexture
    // constructor with flags 0 gives alpha.
    EXPECT_TRUE(static_cast<CTexture*>(byteTexture)->IsLuminance());
    EXPECT_EQ(byteTexture, m_manager->FindTexture(Owner(0), 1));
    std::vector<float> values;
    auto floats = FloatCanvas(4, 4, 2, values);
    // Filed under index 2, so the byte texture at index 1 is not replaced.
    CTextureBase* floatTexture = CreateCanvasTexture(m_manager.get(), Owner(0), 2, kTextureStamp,
                                                     floats.get(), CNV_INTERP_LINEAR, 512, 0);
    ASSERT_NE(nullptr, dynamic_cast<CFloatTexture*>(floatTexture));
    // The support's default precision (12) on this driver: log-encoded.
    EXPECT_TRUE(static_cast<CFloatTexture*>(floatTexture)->IsLogEncoded());
    EXPECT_EQ(floatTexture, m_manager->FindTexture(Owner(0), 2));
}

TEST_F(TextureLive, MonitorConversionWorksOnACopy)
{
    std::vector<uint8_t> expected;
    auto canvas = PatternCanvas(4, 4, 3, 0, &expected);
    canvas->SetColourProfile(1);
    CTexture texture(m_manager.get(), Owner(0), 1, kTextureStamp, canvas.get(), CNV_INTERP_LINEAR, 512,
                     TEXTURE_MIPMAP | TEXTURE_TO_MONITOR);
    texture.Bind();
    EXPECT_EQ(GLint(GL_RGB8), LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
    // Both the profile tag and the bytes must survive, since the caller may use the same canvas
    // again; converting in place would change them.
    EXPECT_EQ(1, canvas->ColourProfile());
    std::vector<uint8_t> source;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                source.push_back(*canvas->PixelU8(x, y, c));
    EXPECT_EQ(expected, source);
}

TEST_F(TextureLive, UnusableCanvasesGiveTexturesWithoutData)
{
    LogRecorder recorder;
    std::vector<float> values;
    auto floats = FloatCanvas(2, 2, 1, values);
    CTexture fromFloat(m_manager.get(), Owner(0), 1, kTextureStamp, floats.get(), CNV_INTERP_LINEAR, 64, 0);
    CTexture fromNull(m_manager.get(), Owner(0), 2, kTextureStamp, nullptr, CNV_INTERP_LINEAR, 64, 0);
    auto bytes = PatternCanvas(2, 2, 1, 0);
    CFloatTexture fromBytes(m_manager.get(), Owner(0), 3, kTextureStamp, bytes.get(), 64, 12, 0);
    // One assertion each for a float canvas given to CTexture, a null canvas, and a byte canvas
    // given to CFloatTexture.
    EXPECT_EQ(3u, recorder.assertions.size());
    for (CTextureBase* t : std::initializer_list<CTextureBase*>{&fromFloat, &fromNull, &fromBytes}) {
        EXPECT_EQ(0u, t->Width());
        // Binding a texture without data must still be possible and must not add to its memory
        // count.
        t->Bind();
        EXPECT_EQ(0u, t->GPUMemory());
    }
}

}  // namespace
}  // namespace OrvalisSDK
