// Core storage paths: the binary archive, its enciphered device, the cipher and compressed
// blocks, each beside the plain library call that bounds it.
#include "BenchRun.h"
#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/CBlowfishCipher.h"
#include "core/archive/CTgxBinaryArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"
#include "core/memory/CompressedBlock.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace OrvalisSDK;

namespace {

using Bytes = std::vector<unsigned char>;

// A target, not the exact amount: the record count derived from it is rounded down, so a pass
// carries slightly less.
constexpr std::size_t kArchiveBytes = 100u << 20;  // payload of one archive pass
constexpr std::size_t kRawPerRecord = 1000;
constexpr std::size_t kBlockBytes = 16u << 20;

// Image-like bytes: smooth gradients with a little noise, as canvas rows are.
const Bytes& ImageBytes(std::size_t size)
{
    static Bytes bytes;
    // One buffer serves every caller, so asking for another size rewrites it and may move it,
    // leaving earlier data pointers stale. Repeated calls with the same size cost nothing, which
    // keeps generation out of the timed loops.
    if (bytes.size() != size) {
        bytes.resize(size);
        // The fixed seed gives the same bytes in each run, so compression ratios can be compared
        // between runs. The gradient climbs by one every 16 bytes and restarts after 4096; every
        // fifth byte gains 0 to 7, and a sum past 255 wraps, as 255 + 7 becomes 6.
        std::mt19937 random(7);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>((i % 4096) / 16 + (i % 5 == 0 ? random() & 7 : 0));
    }
    return bytes;
}

const std::string kText = "sky/irradiance-face-+x.png";
// Must equal the length of kText, since the payload and the reserve for the enciphered archive are
// computed from it.
constexpr std::size_t kTextBytes = 26;

// One record of mixed values; its payload is counted as the bytes the values hold.
constexpr std::size_t kRecordPayload = 4 + 4 + 4 + 8 + 1 + 2 + 4 + kTextBytes + kRawPerRecord;
// A record holds 4 + 4 + 4 + 8 + 1 + 2 + 4 + 26 + 1000 = 1053 bytes, so 104857600 / 1053 gives
// 99579 whole records, or 104856687 bytes a pass.
constexpr std::size_t kRecords = kArchiveBytes / kRecordPayload;

// Writes eight values a record in an order that ReadRecords repeats exactly; a change to one needs
// the same change in the other, and in kRecordPayload. Taking the base archive lets the file and
// the enciphered memory runs share the same workload.
void WriteRecords(CTgxArchive& ar, const unsigned char* raw)
{
    for (std::size_t r = 0; r < kRecords; ++r) {
        ar.WriteInt(std::int32_t(r));
        ar.WriteUInt(std::uint32_t(r * 3));
        ar.WriteFloat(float(r) * 0.5f);
        ar.WriteDouble(double(r) * 0.25);
        ar.WriteBool(r & 1);
        ar.WriteShort(std::int16_t(r));
        ar.WriteString(kText);
        // The start moves through 64 offsets 16 bytes apart, so neighbouring records differ. The
        // furthest read ends at 63 * 16 + 1000 = 2008, which raw must cover; callers pass 3024
        // bytes.
        ar.WriteRaw(raw + (r % 64) * 16, kRawPerRecord);
    }
}

// raw needs room for kRawPerRecord bytes and is overwritten by each record.
void ReadRecords(CTgxArchive& ar, unsigned char* raw)
{
    std::int32_t i;
    std::uint32_t u;
    float f;
    double d;
    bool b;
    std::int16_t s;
    std::string text;
    for (std::size_t r = 0; r < kRecords; ++r) {
        ar.ReadInt(i);
        ar.ReadUInt(u);
        ar.ReadFloat(f);
        ar.ReadDouble(d);
        ar.ReadBool(b);
        ar.ReadShort(s);
        ar.ReadString(text);
        ar.ReadRaw(raw, kRawPerRecord);
        // Summing the scalars into one observed value keeps the compiler from discarding the
        // reads.
        benchmark::DoNotOptimize(i + u + f + d + b + s);
    }
}

std::string TempPath()
{
    return BenchRun::TemporaryFile("quen-bench-");
}

void BM_ArchiveFileWriteRead(benchmark::State& state)
{
    const std::string path = TempPath();
    const std::wstring wide(path.begin(), path.end());
    const Bytes& source = ImageBytes(2 * kRawPerRecord + 64 * 16);
    Bytes sink(kRawPerRecord);
    for (auto _ : state) {
        {
            // The inner scope destroys the writer before the reader opens the same path, and puts
            // the cost of its destruction inside the timed pass.
            CTgxBinaryArchive out(wide, true);
            WriteRecords(out, source.data());
        }
        CTgxBinaryArchive in(wide, false);
        ReadRecords(in, sink.data());
    }
    std::remove(path.c_str());
    // The factor 2 counts the payload once written and once read back; any framing the archive
    // adds is left out, so the rate compares directly with the stdio baseline.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kRecords * kRecordPayload);
    state.counters["values_per_pass"] = double(kRecords * 8);
}

// Baseline: the same payload through stdio as one write and one read.
void BM_ArchiveFileBaseline_stdio(benchmark::State& state)
{
    const std::string path = TempPath();
    const std::size_t bytes = kRecords * kRecordPayload;
    // Filling both buffers here touches their pages before timing starts.
    Bytes data(bytes, 0x5A), back(bytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, bytes, f);
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(back.data(), 1, bytes, f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * bytes);
}

void BM_EncipheredMemoryArchiveWriteRead(benchmark::State& state)
{
    const std::vector<unsigned char> key = ArchiveKey();
    const Bytes& source = ImageBytes(2 * kRawPerRecord + 64 * 16);
    Bytes sink(kRawPerRecord);
    Bytes stored;
    // Sets aside 1000 + 64 + 208 + 16 = 1288 bytes a record, about 122 MB in all, so the vector
    // need not grow during a timed pass while the stored form fits. The clear() in each pass keeps
    // that capacity.
    stored.reserve(kRecords * (kRawPerRecord + 8 * 8 + 8 * kTextBytes + 16));
    for (auto _ : state) {
        stored.clear();
        CArrayEncryptedArchive out(&stored, true, key.data(), unsigned(key.size()));
        WriteRecords(out, source.data());
        CArrayEncryptedArchive in(&stored, false, key.data(), unsigned(key.size()));
        ReadRecords(in, sink.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kRecords * kRecordPayload);
    state.counters["stored_MB"] = double(stored.size()) / (1 << 20);
}

void BM_BlowfishEncipher(benchmark::State& state)
{
    const std::vector<unsigned char> key = ArchiveKey();
    CBlowfishCipher cipher;
    // The key is set up once, outside the loop, so the figure covers enciphering alone.
    cipher.Initialise(key.data(), unsigned(key.size()));
    const Bytes& source = ImageBytes(kBlockBytes);
    Bytes out(kBlockBytes);
    for (auto _ : state) {
        cipher.Encode(source.data(), out.data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}

void BM_BlowfishDecipher(benchmark::State& state)
{
    const std::vector<unsigned char> key = ArchiveKey();
    CBlowfishCipher cipher;
    cipher.Initialise(key.data(), unsigned(key.size()));
    // A copy, because decoding works in place and the shared image bytes must stay intact. Each
    // iteration deciphers the previous one's output; the values don't matter, as Blowfish does the
    // same number of rounds on any block.
    Bytes data = ImageBytes(kBlockBytes);
    for (auto _ : state) {
        cipher.Decode(data.data(), data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}

// Baseline of the cipher runs: copying the same bytes.
void BM_CipherBaseline_memcpy(benchmark::State& state)
{
    const Bytes& source = ImageBytes(kBlockBytes);
    Bytes out(kBlockBytes);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}

void BM_CompressBlock(benchmark::State& state)
{
    const Bytes& source = ImageBytes(kBlockBytes);
    Bytes block;
    for (auto _ : state)
        CompressBlock(source, block);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
    // Input over output size, so 16 MB packed into 8 MB would show 2.
    state.counters["ratio"] = double(kBlockBytes) / double(block.size());
}

void BM_CompressBaseline_compress2(benchmark::State& state)
{
    const Bytes& source = ImageBytes(kBlockBytes);
    Bytes out(compressBound(kBlockBytes));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 takes the buffer's capacity in size and overwrites it with the packed length,
        // so it must be reset before every call.
        size = out.size();
        compress2(out.data(), &size, source.data(), source.size(), Z_DEFAULT_COMPRESSION);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
    state.counters["ratio"] = double(kBlockBytes) / double(size);
}

void BM_DecompressBlock(benchmark::State& state)
{
    const Bytes& source = ImageBytes(kBlockBytes);
    Bytes block, out;
    CompressBlock(source, block);
    for (auto _ : state)
        DecompressBlock(block, out, kBlockBytes);
    // Compares the last output with the source after timing, so a wrong round trip is reported as
    // an error instead of a speed.
    if (out != source)
        state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
    state.counters["ratio"] = double(kBlockBytes) / double(block.size());
}

void BM_DecompressBaseline_uncompress(benchmark::State& state)
{
    const Bytes& source = ImageBytes(kBlockBytes);
    Bytes packed(compressBound(kBlockBytes)), out(kBlockBytes);
    uLongf packedSize = packed.size();
    // Packed once before timing; packedSize shrinks here from the capacity to the real length that
    // uncompress needs.
    compress2(packed.data(), &packedSize, source.data(), source.size(), Z_DEFAULT_COMPRESSION);
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packedSize);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
    state.counters["ratio"] = double(kBlockBytes) / double(packedSize);
}

}  // namespace

// The archive runs are held to three passes, each moving about 210 MB of payload; the block runs
// below leave the iteration count to the library.
BENCHMARK(BM_ArchiveFileWriteRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveFileBaseline_stdio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncipheredMemoryArchiveWriteRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlowfishEncipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlowfishDecipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CipherBaseline_memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressBaseline_compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressBaseline_uncompress)->Unit(benchmark::kMillisecond);
