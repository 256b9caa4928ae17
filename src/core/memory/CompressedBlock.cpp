#include "core/memory/CompressedBlock.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace OrvalisSDK {

const char* const kBlockBadHeader = "badly formed header";
const char* const kBlockDecompressionFailed = "decompression failed";
const char* const kBlockCompressionFailed = "compression failed";

namespace {

constexpr std::size_t kHeaderBytes = 4;
// zlib counts in 32-bit units; larger arrays are fed in slices of this size.
constexpr std::size_t kSlice = std::size_t(1) << 30;
// What the output first holds: room for a fair ratio of the input, at least a page or so.
constexpr std::size_t kFairRatio = 32;
constexpr std::size_t kFirstOutput = 4096;

// The next size of an output that is full: doubled (so the copies stay linear in what the
// stream produces), landing on the stated length on the way when that is still ahead.
std::size_t GrownSize(std::size_t size, std::size_t hinted, std::size_t limit)
{
    std::size_t next = size > limit / 2 ? limit : std::max(size * 2, kFirstOutput);
    if (hinted > size && hinted < next)
        next = hinted;
    return std::min(next, limit);
}

// Owns a z_stream for one direction and ends it on every exit path.
class ZStream {
public:
    explicit ZStream(bool deflating) : m_deflating(deflating) {}
    ~ZStream()
    {
        if (m_started)
            m_deflating ? deflateEnd(&m_stream) : inflateEnd(&m_stream);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    bool Start()
    {
        m_started = m_deflating ? deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8,
                                               Z_DEFAULT_STRATEGY) == Z_OK
                                : inflateInit2(&m_stream, 15) == Z_OK;
        return m_started;
    }
    z_stream* operator->() { return &m_stream; }
    z_stream* get() { return &m_stream; }

private:
    z_stream m_stream{};
    bool m_deflating;
    bool m_started = false;
};

}  // namespace

void CompressBlock(const unsigned char* data, std::size_t length, std::vector<unsigned char>& output)
{
    output.resize(kHeaderBytes);
    const std::uint32_t stored = static_cast<std::uint32_t>(length);  // modulo 2^32 by design
    output[0] = static_cast<unsigned char>(stored >> 24);
    output[1] = static_cast<unsigned char>(stored >> 16);
    output[2] = static_cast<unsigned char>(stored >> 8);
    output[3] = static_cast<unsigned char>(stored);

    ZStream z(true);
    if (!z.Start())
        throw kBlockCompressionFailed;
    // Room for a fair ratio first, grown as needed up to zlib's worst-case bound: a block
    // kept in memory (a paged-out canvas) should not carry the input's size as slack.
    const std::size_t bound = kHeaderBytes + deflateBound(z.get(), static_cast<uLong>(length));
    output.resize(std::min(bound, kHeaderBytes + length / 4 + 4096));
    std::size_t written = kHeaderBytes;
    std::size_t consumed = 0;
    for (;;) {
        const std::size_t inSlice = std::min(length - consumed, kSlice);
        z->next_in = const_cast<Bytef*>(data + consumed);
        z->avail_in = static_cast<uInt>(inSlice);
        const bool last = consumed + inSlice == length;
        if (output.size() - written < 64)
            output.resize(std::max(output.size() + 4096, std::min(bound, output.size() + output.size() / 2)));
        const std::size_t room = std::min(output.size() - written, kSlice);
        z->next_out = output.data() + written;
        z->avail_out = static_cast<uInt>(room);
        const int rc = deflate(z.get(), last ? Z_FINISH : Z_NO_FLUSH);
        consumed += inSlice - z->avail_in;
        written += room - z->avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw kBlockCompressionFailed;
    }
    output.resize(written);
    if (output.capacity() - written > written / 8 + 4096)
        output.shrink_to_fit();
}

void CompressBlock(const std::vector<unsigned char>& input, std::vector<unsigned char>& output)
{
    CompressBlock(input.data(), input.size(), output);
}

void DecompressBlock(const std::vector<unsigned char>& block, std::vector<unsigned char>& output,
                     std::size_t maxSize)
{
    if (block.size() < kHeaderBytes)
        throw kBlockBadHeader;
    output.clear();

    const std::size_t inSize = block.size() - kHeaderBytes;
    const std::size_t stated = (std::size_t(block[0]) << 24) | (std::size_t(block[1]) << 16) |
                               (std::size_t(block[2]) << 8) | std::size_t(block[3]);
    // One byte past the bound lets an over-long stream show itself without storing more.
    const std::size_t limit = maxSize == SIZE_MAX ? SIZE_MAX : maxSize + 1;
    // The stated length is only a hint: the output starts at what the input could fairly
    // inflate to and grows with what the stream really produces, so a block that lies about
    // its length costs what its bytes decode to, not what it claims. A spare byte past the
    // stated length lets inflate report the stream's end without a regrowth.
    const std::size_t hinted = stated < limit ? stated + 1 : limit;
    const std::size_t fair =
        inSize > (SIZE_MAX - kFirstOutput) / kFairRatio ? SIZE_MAX : inSize * kFairRatio + kFirstOutput;
    const std::size_t capacity = std::min({hinted, fair, limit});
    ZStream z(false);
    if (!z.Start())
        throw kBlockDecompressionFailed;
    output.resize(capacity);
    std::size_t written = 0;
    std::size_t consumed = 0;
    for (;;) {
        if (written == output.size()) {
            if (output.size() >= limit)
                break;  // the stream wants more than the caller allows
            output.resize(GrownSize(output.size(), hinted, limit));
        }
        const std::size_t inSlice = std::min(inSize - consumed, kSlice);
        const std::size_t room = std::min(output.size() - written, kSlice);
        z->next_in = const_cast<Bytef*>(block.data() + kHeaderBytes + consumed);
        z->avail_in = static_cast<uInt>(inSlice);
        z->next_out = output.data() + written;
        z->avail_out = static_cast<uInt>(room);
        const int rc = inflate(z.get(), Z_NO_FLUSH);
        consumed += inSlice - z->avail_in;
        written += room - z->avail_out;
        if (rc == Z_STREAM_END) {
            output.resize(written);
            if (written > maxSize)
                break;
            return;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;  // damaged data, a preset dictionary, or no memory
        // Room left over means inflate stopped for want of input: the stream is cut short
        // (or could make no progress at all).
        if (z->avail_out > 0 && (consumed == inSize || rc == Z_BUF_ERROR))
            break;
    }
    output.resize(std::min(written, maxSize));
    throw kBlockDecompressionFailed;
}

void DeltaCompress(const unsigned char* data, unsigned length, std::vector<unsigned char>& output)
{
    std::vector<unsigned char> deltas(length);
    unsigned char previous = 0;
    for (unsigned i = 0; i < length; ++i) {
        deltas[i] = static_cast<unsigned char>(data[i] - previous);
        previous = data[i];
    }
    CompressBlock(deltas, output);
}

void DeltaDecompress(const std::vector<unsigned char>& block, std::vector<unsigned char>& output,
                     std::size_t maxSize)
{
    DecompressBlock(block, output, maxSize);
    for (std::size_t i = 1; i < output.size(); ++i)
        output[i] = static_cast<unsigned char>(output[i] + output[i - 1]);
}

void Delta2DDecompress(const std::vector<unsigned char>& block, unsigned rows, unsigned rowBytes,
                       std::vector<unsigned char>& output)
{
    const std::uint64_t expected = std::uint64_t(rows) * rowBytes;
    if (expected > SIZE_MAX)
        throw kBlockDecompressionFailed;
    DecompressBlock(block, output, static_cast<std::size_t>(expected));
    if (output.size() != expected)
        throw kBlockDecompressionFailed;
    for (std::size_t r = 1; r < rows; ++r) {
        unsigned char* row = output.data() + r * rowBytes;
        const unsigned char* above = row - rowBytes;
        for (std::size_t c = 0; c < rowBytes; ++c)
            row[c] = static_cast<unsigned char>(row[c] + above[c]);
    }
    for (std::size_t r = 0; r < rows; ++r) {
        unsigned char* row = output.data() + r * rowBytes;
        for (std::size_t c = 1; c < rowBytes; ++c)
            row[c] = static_cast<unsigned char>(row[c] + row[c - 1]);
    }
}

}  // namespace OrvalisSDK
