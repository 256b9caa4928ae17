#pragma once

#include <cstddef>
#include <vector>

namespace OrvalisSDK {

// A compressed byte block: the uncompressed length as 4 big-endian bytes, then one zlib
// stream (header and checksum, window bits 15, memory level 8, default level and strategy).
// The length field is informative only; readers bound the inflated size themselves.
//
// Failures are thrown as the message text itself (const char*), like the archives:
// kBlockBadHeader for a block shorter than 4 bytes, kBlockDecompressionFailed for damaged or
// truncated zlib data, for output that would pass the caller's bound, and for a 2-D delta
// block of the wrong size.

extern const char* const kBlockBadHeader;            // "badly formed header"
extern const char* const kBlockDecompressionFailed;  // "decompression failed"
extern const char* const kBlockCompressionFailed;    // "compression failed": zlib could not start

// output becomes exactly the block of the given bytes (whatever it held before).
void CompressBlock(const unsigned char* data, std::size_t length, std::vector<unsigned char>& output);
void CompressBlock(const std::vector<unsigned char>& input, std::vector<unsigned char>& output);

// output is emptied and receives the inflated bytes of everything after the length field.
// maxSize is the most the caller accepts (its expected size where it knows one); inflating
// more than that fails before the excess is stored.
void DecompressBlock(const std::vector<unsigned char>& block, std::vector<unsigned char>& output,
                     std::size_t maxSize);

// Byte deltas (d[0] = s[0], d[i] = s[i] - s[i-1], modulo 256), then CompressBlock.
void DeltaCompress(const unsigned char* data, unsigned length, std::vector<unsigned char>& output);

// DecompressBlock (bounded by maxSize), then the running sum that undoes DeltaCompress.
void DeltaDecompress(const std::vector<unsigned char>& block, std::vector<unsigned char>& output,
                     std::size_t maxSize);

// DecompressBlock of exactly rows * rowBytes bytes, then undoes a two-dimensional delta in
// place: each column summed top to bottom, then each row left to right (modulo 256).
void Delta2DDecompress(const std::vector<unsigned char>& block, unsigned rows, unsigned rowBytes,
                       std::vector<unsigned char>& output);

}  // namespace OrvalisSDK
