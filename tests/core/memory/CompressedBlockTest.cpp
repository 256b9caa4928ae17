/*
 * Compresses byte arrays into blocks, reads them back, and damages them on purpose to see how
 * reading fails. A block is a four-byte big-endian length followed by a zlib stream. The stream
 * decides the size of the result and the caller's bound limits it; the stored length does neither.
 * The delta variants put byte differences through the same block format and add them up again
 * after inflating.
 */
#include "core/memory/CompressedBlock.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace OrvalisSDK;
using namespace ArchiveTest;

namespace {

// Runs f and returns the text it threw, or "" when it did not throw.
Bytes MixedBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(n);
    // Runs of 64 bytes alternate between a slow ramp, which compresses well, and random bytes,
    // which hardly do. The fixed seed gives the same data every time.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = (i / 64) % 2 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>(i / 7);
    return bytes;
}

}  // namespace

TEST(CompressedBlock, LayoutIsBigEndianLengthThenZlibStream)
{
    const Bytes input = MixedBytes(300, 1);
    // The old contents must be replaced, not appended to.
    Bytes block = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    CompressBlock(input, block);
    ASSERT_GT(block.size(), 6u);
    // 300 is 0x012C, so the four length bytes are 00 00 01 2C.
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x00);
    EXPECT_EQ(block[2], 0x01);
    EXPECT_EQ(block[3], 0x2C);
    // The rest is an ordinary zlib stream: plain zlib inflates it.
    Bytes raw(300);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, block.data() + 4, block.size() - 4), Z_OK);
    EXPECT_EQ(rawSize, 300u);
    EXPECT_EQ(raw, input);

    Bytes empty;
    CompressBlock(Bytes(), empty);
    ASSERT_GT(empty.size(), 4u);
    // Empty input still gives a length of zero followed by a stream, and can be read back with a
    // bound of 0.
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 4), Bytes(4, 0));
    Bytes out = {1, 2, 3};
    DecompressBlock(empty, out, 0);
    EXPECT_TRUE(out.empty());
}

TEST(CompressedBlock, RoundTripsAndBoundsTheInflatedSize)
{
    for (std::size_t size : {std::size_t(1), std::size_t(4096), std::size_t(1 << 20) + 3}) {
        SCOPED_TRACE(size);
        const Bytes input = MixedBytes(size, unsigned(size));
        Bytes block, out;
        CompressBlock(input, block);
        DecompressBlock(block, out, size);
        EXPECT_EQ(out, input);
        // A bound one byte too small must fail rather than return shortened data; for size 1 that
        // bound is 0.
        EXPECT_EQ(ThrownText([&] { DecompressBlock(block, out, size - 1); }), kBlockDecompressionFailed);
        // Even after the failure, the output must not have grown past the bound.
        EXPECT_LE(out.size(), size - 1);
    }
}

TEST(CompressedBlock, LengthFieldIsNotTrusted)
{
    const Bytes input = MixedBytes(5000, 2);
    Bytes block, out;
    CompressBlock(input, block);
    // Understated, overstated far beyond the data: neither decides the result.
    for (const unsigned char b0 : {0x00, 0xFF}) {
        Bytes lying = block;
        // The two rounds claim 1 byte and 0xFF0001 plus 0xFF000000, about 4 GB, for data that is
        // really 5000 bytes long.
        lying[0] = b0;
        lying[1] = b0;
        lying[2] = 0;
        lying[3] = 1;
        DecompressBlock(lying, out, 1u << 20);
        EXPECT_EQ(out, input);
    }
}

TEST(CompressedBlock, OverstatedLengthCostsOnlyWhatTheStreamProduces)
{
    // A block of a few hundred bytes that claims 256 MB, read under a bound that would allow
    // it: the output grows with the inflated bytes, it is never sized to the claim.
    const Bytes input = MixedBytes(3000, 4);
    Bytes block, out;
    CompressBlock(input, block);
    // 0x10000000 is 268435456 bytes, and the 1 GB bound below would permit that much.
    block[0] = 0x10;
    block[1] = block[2] = block[3] = 0;
    DecompressBlock(block, out, std::size_t(1) << 30);
    EXPECT_EQ(out, input);
    // Capacity is checked because reserving the claimed size would not show in the contents or in
    // size().
    EXPECT_LT(out.capacity(), std::size_t(1) << 20);

    // A stream that really inflates far (zeros) still arrives whole.
    const Bytes zeros(std::size_t(3) << 20, 0);
    CompressBlock(zeros, block);
    // The length now claims nothing at all, while the stream yields 3 MB.
    block[0] = block[1] = block[2] = block[3] = 0;
    DecompressBlock(block, out, zeros.size());
    EXPECT_EQ(out, zeros);
}

TEST(CompressedBlock, DamagedBlocksThrow)
{
    const Bytes input = MixedBytes(20000, 3);
    Bytes block, out;
    CompressBlock(input, block);

    // Fewer than four bytes can't hold the length, which is reported differently from a bad
    // stream.
    EXPECT_EQ(ThrownText([&] { DecompressBlock(Bytes{0, 0, 1}, out, 100); }), kBlockBadHeader);
    EXPECT_EQ(ThrownText([&] { DecompressBlock(Bytes{}, out, 100); }), kBlockBadHeader);

    // Cutting ten bytes also removes the checksum that ends a zlib stream.
    const Bytes truncated(block.begin(), block.end() - 10);
    Bytes corrupt = block;
    corrupt[block.size() / 2] ^= 0x55;
    Bytes badHeader = block;
    // The low four bits of the first zlib byte name the method, and deflate is 8; here they become
    // 2.
    badHeader[4] = 0x12;
    // The length field is complete but nothing follows, so this counts as a failed stream and not
    // as a bad header.
    const Bytes noStream(block.begin(), block.begin() + 4);
    for (const Bytes* damaged :
         std::initializer_list<const Bytes*>{&truncated, &corrupt, &badHeader, &noStream})
        EXPECT_EQ(ThrownText([&] { DecompressBlock(*damaged, out, input.size()); }),
                  kBlockDecompressionFailed);
}

TEST(CompressedBlock, DeltaRoundTripWrapsModulo256)
{
    const unsigned char values[] = {10, 5, 250, 3};
    Bytes block, out;
    DeltaCompress(values, 4, block);
    DecompressBlock(block, out, 4);
    // Each byte is stored minus the one before: 5 - 10 is -5, stored as 251, and 3 - 250 is -247,
    // stored as 9. Adding them up modulo 256 restores the values.
    EXPECT_EQ(out, (Bytes{10, 251, 245, 9}));
    DeltaDecompress(block, out, 4);
    EXPECT_EQ(out, (Bytes{10, 5, 250, 3}));

    // A null pointer is acceptable when the count is 0.
    DeltaCompress(nullptr, 0, block);
    DeltaDecompress(block, out, 0);
    EXPECT_TRUE(out.empty());

    const Bytes many = MixedBytes(100000, 4);
    DeltaCompress(many.data(), unsigned(many.size()), block);
    DeltaDecompress(block, out, many.size());
    EXPECT_EQ(out, many);
}

TEST(CompressedBlock, Delta2DUndoesColumnsThenRows)
{
    Bytes block, out;
    CompressBlock(Bytes{1, 1, 1, 1, 1, 1}, block);
    Delta2DDecompress(block, 2, 3, out);
    // The output is two rows of three. Sums along each row give 1 2 3 twice, and adding the first
    // row to the second makes that one 2 4 6.
    EXPECT_EQ(out, (Bytes{1, 2, 3, 2, 4, 6}));

    // Sums wrap at 8 bits.
    CompressBlock(Bytes{200, 100, 100, 0}, block);
    Delta2DDecompress(block, 2, 2, out);
    // Along the rows, 200 + 100 is 300, which wraps to 44, and the second row becomes 100 100.
    // Adding down then gives 300, again 44, and 144.
    EXPECT_EQ(out, (Bytes{200, 44, 44, 144}));

    // The block holds four bytes, so asking for six must fail, and so must asking for three below:
    // the dimensions have to match exactly.
    EXPECT_EQ(ThrownText([&] { Delta2DDecompress(block, 3, 2, out); }), kBlockDecompressionFailed);
    EXPECT_EQ(ThrownText([&] { Delta2DDecompress(block, 1, 3, out); }), kBlockDecompressionFailed);
}
