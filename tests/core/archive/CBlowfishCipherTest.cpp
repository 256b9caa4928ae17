/*
 * Checks the cipher against known answers and then against itself. The known vectors pin down both
 * the block calls on two 32-bit halves and the byte order Encode uses. The other tests cover input
 * that is not a multiple of eight bytes: how it is padded, how the exact length is restored, and
 * that a long run gives the same bytes as separate blocks.
 */
#include "core/archive/CBlowfishCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace OrvalisSDK;

namespace {

std::vector<unsigned char> BigEndianBytes(std::uint64_t v)
{
    std::vector<unsigned char> bytes(8);
    // The shift runs from 56 down to 0, so the highest byte comes first: 0x0123456789ABCDEF starts
    // with 0x01, 0x23.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
    return bytes;
}

struct CipherVector {
    std::uint64_t key, plain, cipher;
};

// Published Blowfish vectors (key, plaintext, ciphertext as big-endian 64-bit values).
const CipherVector kVectors[] = {
    {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
    {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
    {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
    {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
    {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
    {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
};

}  // namespace

TEST(BlowfishCipher, PublishedVectorsThroughBlocksAndBytes)
{
    for (const CipherVector& v : kVectors) {
        SCOPED_TRACE(::testing::Message() << std::hex << "key " << v.key);
        CBlowfishCipher cipher;
        const std::vector<unsigned char> key = BigEndianBytes(v.key);
        cipher.Initialise(key.data(), 8);

        // The left half is the upper 32 bits. Both calls work in place, so the decipherment starts
        // from the ciphertext just checked.
        std::uint32_t left = std::uint32_t(v.plain >> 32), right = std::uint32_t(v.plain);
        cipher.EncipherBlock(left, right);
        EXPECT_EQ((std::uint64_t(left) << 32) | right, v.cipher);
        cipher.DecipherBlock(left, right);
        EXPECT_EQ((std::uint64_t(left) << 32) | right, v.plain);

        // Through Encode the halves are little-endian words: with each 4-byte half of the
        // published plaintext reversed, the stored bytes are the published ciphertext
        // with each half reversed.
        std::vector<unsigned char> block = BigEndianBytes(v.plain);
        std::reverse(block.begin(), block.begin() + 4);
        std::reverse(block.begin() + 4, block.end());
        // Source and destination are the same buffer, so this also checks encoding in place. A
        // full block returns 8, which shows that no extra padding block is added.
        EXPECT_EQ(cipher.Encode(block.data(), block.data(), 8), 8u);
        std::vector<unsigned char> expected = BigEndianBytes(v.cipher);
        std::reverse(expected.begin(), expected.begin() + 4);
        std::reverse(expected.begin() + 4, expected.end());
        EXPECT_EQ(block, expected);
    }
}

TEST(BlowfishCipher, EncodePadsWithZerosAndDecodeRestores)
{
    CBlowfishCipher cipher;
    const unsigned char key[] = {0x3c, 0x91, 0xe4, 0x0b, 0x77, 0xd2, 0x5a, 0x18};
    cipher.Initialise(key, sizeof(key));

    const std::vector<unsigned char> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The filler differs from the zero padding, so a byte that Encode failed to write would show.
    // Nine bytes need two blocks, hence 16.
    std::vector<unsigned char> stored(16, 0xEE);
    EXPECT_EQ(cipher.Encode(nine.data(), stored.data(), nine.size()), 16u);

    // The second block is the encipherment of 9 followed by seven zeros.
    std::vector<unsigned char> tail = {9, 0, 0, 0, 0, 0, 0, 0};
    // Enciphering the tail alone can match the second stored block only because a block does not
    // depend on the one before it.
    cipher.Encode(tail.data(), tail.data(), 8);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.begin() + 8));

    std::vector<unsigned char> back(16);
    // Decode works on whole blocks and hands back the padding, so its destination needs all 16
    // bytes.
    cipher.Decode(stored.data(), back.data(), 16);
    EXPECT_EQ(back, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0}));

    // DecodeTo hands over exactly the plaintext length, never the padding.
    std::vector<unsigned char> exact(9);
    cipher.DecodeTo(stored.data(), exact.data(), 9);
    EXPECT_EQ(exact, nine);

    // Lengths round up to a multiple of eight. The largest 32-bit length rounds to 2^32, which a
    // 32-bit result would wrap to 0.
    EXPECT_EQ(CBlowfishCipher::GetOutputLength(0), 0u);
    EXPECT_EQ(CBlowfishCipher::GetOutputLength(8), 8u);
    EXPECT_EQ(CBlowfishCipher::GetOutputLength(0xFFFFFFFFu), 0x100000000ull);
}

TEST(BlowfishCipher, LongRunsMatchBlockByBlock)
{
    CBlowfishCipher cipher;
    const unsigned char key[] = {'k', 'e', 'y'};
    cipher.Initialise(key, sizeof(key));
    // 77 bytes are nine full blocks and five bytes over, so the run takes 80. The multiplier 37 is
    // odd, so no two of these bytes are equal and a misplaced block would be noticed.
    std::vector<unsigned char> plain(77);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<unsigned char>(i * 37 + 1);

    std::vector<unsigned char> run(80);
    EXPECT_EQ(cipher.Encode(plain.data(), run.data(), plain.size()), 80u);
    std::vector<unsigned char> single(80);
    // The last step starts at 72 and passes the five bytes left, which Encode pads just as it pads
    // the end of the long run.
    for (std::size_t i = 0; i < 80; i += 8)
        cipher.Encode(plain.data() + i, single.data() + i, std::min<std::size_t>(8, plain.size() - i));
    EXPECT_EQ(run, single);

    std::vector<unsigned char> back(77);
    // The destination holds 77 bytes although 80 are stored, so the three padding bytes must not
    // be written.
    cipher.DecodeTo(run.data(), back.data(), back.size());
    EXPECT_EQ(back, plain);
}
