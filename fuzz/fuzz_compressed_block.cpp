// Compressed blocks and both delta forms. The first byte picks the reader, the next four
// its bound (or the rows and row bytes of the two-dimensional form); the rest is the block.
#include "FuzzSupport.h"

#include "core/memory/CompressedBlock.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const unsigned form = data[0] % 3;
    const unsigned rows = data[1] | unsigned(data[2]) << 8;
    const unsigned rowBytes = data[3] | unsigned(data[4]) << 8;
    const std::size_t bound = std::size_t(rows) << 16 | rowBytes;
    const Bytes block(data + 5, data + size);
    Bytes output;
    try {
        if (form == 0)
            DecompressBlock(block, output, bound);
        else if (form == 1)
            DeltaDecompress(block, output, bound);
        else
            Delta2DDecompress(block, rows, rowBytes, output);
    } catch (const char*) {}
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    Bytes plain;
    for (int i = 0; i < 600; ++i)
        plain.push_back(static_cast<unsigned char>((i * 7) % 23));
    Bytes block;
    CompressBlock(plain, block);
    // 600 bytes as a bound, then as 20 rows of 30 bytes.
    for (unsigned char form : {0, 1, 2}) {
        Bytes input = form == 2 ? Bytes{form, 20, 0, 30, 0} : Bytes{form, 0, 0, 0x58, 0x02};
        input.insert(input.end(), block.begin(), block.end());
        seeds.Add("form-" + std::to_string(form), input);
    }
    Bytes delta;
    DeltaCompress(plain.data(), static_cast<unsigned>(plain.size()), delta);
    Bytes input{1, 0, 0, 0x58, 0x02};
    input.insert(input.end(), delta.begin(), delta.end());
    seeds.Add("delta", input);
}
