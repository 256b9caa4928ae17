// The 8-bit canvas record of the binary archive: a header (version, method, bits,
// channels, width, height, row bytes, tag, physical size) and the pixels by one of five
// storage methods. The writer writes version 5, method 3 (byte-delta compressed planes);
// the reader takes versions 0 to 5 and every method, and checks each size it is given
// before it allocates or reads for it.

#include "imaging/canvas/CCanvasU8.h"

#include "core/archive/CTgxBinaryArchive.h"
#include "core/memory/CompressedBlock.h"
#include "core/reporting/CLogging.h"
#include "core/reporting/CNullProgressReporter.h"
#include "core/reporting/CProgressReporter.h"
#include "imaging/canvas/CanvasOpHelpers.h"
#include "imaging/kernels/PixelKernels.h"

#include <cstring>
#include <vector>

namespace OrvalisSDK {

using CanvasOps::DeviceHolds;
using CanvasOps::MaxPackedSize;

namespace {

constexpr uint32_t kRecordVersion = 5;
constexpr uint32_t kMethodRaw = 0;
constexpr uint32_t kMethodRleRows = 1;
constexpr uint32_t kMethodRlePlanes = 2;
constexpr uint32_t kMethodDeltaPlanes = 3;
constexpr uint32_t kMethodDelta2DPlanes = 4;
// Most bytes one coded byte stands for: a run-length pair and its count give 257 bytes for
// three; a deflate stream gives at most 1032 for one.
constexpr uint64_t kRunLengthBytesPerThree = 257;
constexpr uint64_t kMaxDeflateRatio = 1032;

// Least stored bytes of a run-length row decoding to `bytes` bytes: its count and its code.
uint64_t LeastRunLengthRow(CTgxBinaryArchive& archive, uint64_t bytes)
{
    const uint64_t code = bytes / kRunLengthBytesPerThree * 3;
    return archive.DeviceSpan(4) + (code == 0 ? 0 : archive.DeviceSpan(static_cast<unsigned>(code)));
}

// Least stored bytes of a delta-compressed block of `bytes` bytes, with its step and size.
uint64_t LeastPackedPlane(CTgxBinaryArchive& archive, uint64_t bytes)
{
    const uint64_t code = bytes / kMaxDeflateRatio;
    return 2 * archive.DeviceSpan(4) + (code == 0 ? 0 : archive.DeviceSpan(static_cast<unsigned>(code)));
}

// The least the pixel data of a record can take in the device: exactly the rows for raw data,
// the densest possible code for the others. A record whose device holds less cannot be whole,
// and nothing is allocated for it.
uint64_t LeastPayload(CTgxBinaryArchive& archive, uint32_t method, uint32_t width, uint32_t height,
                      uint32_t channels, uint32_t rowBytes)
{
    const uint64_t planeBytes = uint64_t(width) * height;
    switch (method) {
    case kMethodRaw: return rowBytes == 0 ? 0 : uint64_t(height) * archive.DeviceSpan(rowBytes);
    case kMethodRleRows: return uint64_t(height) * LeastRunLengthRow(archive, rowBytes);
    case kMethodRlePlanes:
        return uint64_t(channels) *
               (archive.DeviceSpan(4) + uint64_t(height) * LeastRunLengthRow(archive, width));
    default: return uint64_t(channels) * LeastPackedPlane(archive, planeBytes);
    }
}

}  // namespace

bool CCanvasU8::DecodeByteRLE(uint8_t* out, size_t capacity, uint32_t& produced, const uint8_t* in,
                              uint32_t n)
{
    produced = 0;
    if (n == 0)
        return true;
    if (capacity == 0)
        return false;
    out[produced++] = in[0];
    uint8_t previous = in[0];
    uint32_t i = 1;
    while (i < n) {
        const uint8_t value = in[i++];
        if (produced >= capacity)
            return false;
        out[produced++] = value;
        if (value != previous) {
            previous = value;
            continue;
        }
        // A repeated byte is followed by the count of further copies.
        if (i >= n)
            return false;
        const uint32_t count = in[i++];
        if (count > capacity - produced)
            return false;
        std::memset(out + produced, value, count);
        produced += count;
        // The byte after a count is a fresh literal, never compared with the run.
        if (i < n) {
            if (produced >= capacity)
                return false;
            previous = in[i++];
            out[produced++] = previous;
        }
    }
    return true;
}

void CCanvasU8::Save(CTgxBinaryArchive& archive)
{
    SaveRecord(archive, DefaultProgressReporter);
}

bool CCanvasU8::Load(CTgxBinaryArchive& archive)
{
    return LoadRecord(archive, DefaultProgressReporter);
}

void CCanvasU8::SaveRecord(CTgxBinaryArchive& archive, CProgressReporter& reporter)
{
    CDataProxyLocker lock(this);
    const uint32_t channels = m_channels;
    archive.WriteUInt(kRecordVersion);
    archive.WriteUInt(kMethodDeltaPlanes);
    archive.WriteUInt(8u);
    archive.WriteUInt(channels);
    archive.WriteUInt(m_width);
    archive.WriteUInt(m_height);
    archive.WriteUInt(m_width * channels);
    archive.WriteUInt(static_cast<uint32_t>(m_colourProfile));
    archive.WriteFloat(m_physWidthMm);
    archive.WriteFloat(m_physHeightMm);
    // Each channel of the whole image (whatever the ROI) becomes its own plane, padding
    // zeroed so equal images give equal records; 2-channel canvases store two true planes.
    std::vector<unsigned char> block;
    for (uint32_t c = 0; c < channels; ++c) {
        CCanvasU8 plane(m_width, m_height, 1, 0);
        CopyChannelToPlane(c, plane);
        plane.ZeroPadBytes();
        archive.WriteUInt(static_cast<uint32_t>(plane.m_step));
        DeltaCompress(plane.m_data, static_cast<unsigned>(plane.m_dataSize), block);
        archive.WriteUInt(static_cast<uint32_t>(block.size()));
        archive.WriteRaw(block.data(), static_cast<unsigned>(block.size()));
        reporter.Report(double(c + 1), double(channels));
    }
}

bool CCanvasU8::LoadRecord(CTgxBinaryArchive& archive, CProgressReporter& reporter)
{
    CDataProxyLocker lock(this);
    uint32_t version = 0;
    archive.ReadUInt(version);
    if (!QUEN_CHECK(version <= kRecordVersion, "0"))
        return false;
    uint32_t method = 0;
    uint32_t bits = 0;
    archive.ReadUInt(method);
    archive.ReadUInt(bits);
    if (!QUEN_CHECK(bits == 8, "0"))
        return false;
    uint32_t channels = 0, width = 0, height = 0, rowBytes = 0;
    archive.ReadUInt(channels);
    archive.ReadUInt(width);
    archive.ReadUInt(height);
    archive.ReadUInt(rowBytes);
    if (version == 2 || version == 3) {
        uint32_t ignored = 0;
        archive.ReadUInt(ignored);
        archive.ReadUInt(ignored);
    }
    uint32_t tag = 0;
    if (version >= 3)
        archive.ReadUInt(tag);
    // 72 pixels per inch, in float and in this order, as every reader of old records does.
    float physWidth = float(width) * 25.4f / 72.0f;
    float physHeight = float(height) * 25.4f / 72.0f;
    if (version >= 5) {
        archive.ReadFloat(physWidth);
        archive.ReadFloat(physHeight);
    }

    // Every field is checked before the canvas is touched. Rows may carry padding (raw and
    // run-length rows are read with their own row bytes), bounded like every other size.
    const bool emptyRecord = channels == 0 && width == 0 && height == 0;
    size_t step = 0;
    size_t bytes = 0;
    const uint64_t pixelBytes = uint64_t(width) * channels;
    if (!QUEN_CHECK(method <= kMethodDelta2DPlanes, "0") ||
        !QUEN_CHECK(emptyRecord || (channels >= 1 && channels <= 4), "channels >= 1 && channels <= 4") ||
        !QUEN_CHECK(CheckedLayout(width, height, channels, 1, step, bytes), "canvas size within limits") ||
        !QUEN_CHECK(rowBytes >= pixelBytes && rowBytes <= uint64_t(kMaxDimension) * 4 &&
                        uint64_t(rowBytes) * height <= kMaxBytes,
                    "rowBytes >= width * channels"))
        return false;
    // A short archive fails with the archive's own reading error, before the allocation.
    if (!DeviceHolds(archive, LeastPayload(archive, method, width, height, channels, rowBytes)))
        throw kArchiveReadingError;

    if (emptyRecord) {
        if (m_ownsData)
            FreeData();
        MakeEmpty();
        m_colourProfile = static_cast<int>(tag);
        SetPhysicalSize(physWidth, physHeight);
        return true;
    }
    SetPhysicalSize(physWidth, physHeight);
    if (!Allocate(width, height, channels, 0) && width != 0 && height != 0)
        return false;
    // A canvas that already had this shape keeps its pixels and ROI: the record fills the
    // whole image.
    SetROI(0, 0, width, height);
    SetColourProfile(static_cast<int>(tag));

    switch (method) {
    case kMethodRaw: {
        // Padded rows pass through one row buffer; unpadded ones go straight into the canvas.
        std::vector<uint8_t> padded(rowBytes > pixelBytes ? rowBytes : 0);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = padded.empty() ? RowAt(y) : padded.data();
            archive.ReadRaw(row, rowBytes);
            if (!padded.empty() && pixelBytes != 0)  // a canvas without width has no rows
                std::memcpy(RowAt(y), row, pixelBytes);
            reporter.Report(double(y + 1), double(height));
        }
        return true;
    }
    case kMethodRleRows: {
        std::vector<uint8_t> coded(size_t(rowBytes) * 2);
        std::vector<uint8_t> row(rowBytes);
        for (uint32_t y = 0; y < height; ++y) {
            uint32_t n = 0;
            archive.ReadUInt(n);
            if (!QUEN_CHECK(n <= coded.size(), "0"))
                return false;
            archive.ReadRaw(coded.data(), n);
            uint32_t produced = 0;
            const bool decoded = DecodeByteRLE(row.data(), rowBytes, produced, coded.data(), n);
            if (!QUEN_CHECK(decoded && produced == rowBytes, "0"))
                return false;
            if (pixelBytes != 0)
                std::memcpy(RowAt(y), row.data(), pixelBytes);
            reporter.Report(double(y + 1), double(height));
        }
        return true;
    }
    default: break;
    }

    // Plane methods: one plane at a time, each row copied by its width's bytes so the
    // stored step never needs to match ours.
    const double total = double(channels) * height;
    for (uint32_t c = 0; c < channels; ++c) {
        uint32_t planeStep = 0;
        archive.ReadUInt(planeStep);
        if (!QUEN_CHECK((planeStep >= width || height == 0) && uint64_t(planeStep) * height <= kMaxBytes &&
                            planeStep <= uint64_t(kMaxDimension) * 4,
                        "plane step"))
            return false;
        if (method == kMethodRlePlanes &&
            !DeviceHolds(archive, uint64_t(height) * LeastRunLengthRow(archive, planeStep)))
            throw kArchiveReadingError;
        CCanvasU8 plane(width, height, 1, 0);
        if (!plane.m_data && width != 0 && height != 0)
            return false;
        const double done = double(c) * height;
        if (method == kMethodRlePlanes) {
            const size_t capacity = size_t(planeStep) * 2;
            std::vector<uint8_t> coded(capacity);
            std::vector<uint8_t> row(capacity);
            for (uint32_t y = 0; y < height; ++y) {
                uint32_t n = 0;
                archive.ReadUInt(n);
                if (!QUEN_CHECK(n <= capacity, "0"))
                    return false;
                archive.ReadRaw(coded.data(), n);
                uint32_t produced = 0;
                if (!DecodeByteRLE(row.data(), capacity, produced, coded.data(), n)) {
                    QUEN_CHECK(false, "uncBytes <= channelStep * 2");
                    return false;
                }
                if (!QUEN_CHECK(produced == planeStep, "0"))
                    return false;
                if (width != 0)
                    std::memcpy(plane.RowAt(y), row.data(), width);
                reporter.Report(done + y + 1, total);
            }
        } else {
            uint32_t n = 0;
            archive.ReadUInt(n);
            const uint64_t planeBytes = uint64_t(planeStep) * height;
            if (!QUEN_CHECK(n <= MaxPackedSize(planeBytes), "0"))
                return false;
            if (!DeviceHolds(archive, n == 0 ? 0 : archive.DeviceSpan(n)))
                throw kArchiveReadingError;
            std::vector<unsigned char> packed(n);
            archive.ReadRaw(packed.data(), n);
            // A damaged block throws the block's own failure: callers decide what it means.
            std::vector<unsigned char> unpacked;
            if (method == kMethodDeltaPlanes)
                DeltaDecompress(packed, unpacked, static_cast<size_t>(planeBytes));
            else
                Delta2DDecompress(packed, height, planeStep, unpacked);
            if (!QUEN_CHECK(unpacked.size() == planeBytes, "0"))
                return false;
            for (uint32_t y = 0; y < height; ++y) {
                if (width != 0)
                    std::memcpy(plane.RowAt(y), unpacked.data() + size_t(y) * planeStep, width);
                reporter.Report(done + y + 1, total);
            }
        }
        InsertChannel(plane, c);
    }
    return true;
}

}  // namespace OrvalisSDK
