// The float canvas record of the binary archive (version 1): a header (version, bits,
// channels, width, height, row bytes, physical size), then each channel on its own: a channel
// whose values all lie in 0..1 as the 8-bit canvas record of its log codes (one byte per value,
// lossy), any other channel as its exact floats in a byte-delta compressed block. The reader
// checks every field it is given before it allocates or reads for it.

#include "imaging/canvas/CCanvasF32.h"

#include "core/archive/CTgxBinaryArchive.h"
#include "core/memory/CompressedBlock.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/canvas/CanvasOpHelpers.h"

#include <cstring>
#include <memory>
#include <vector>

namespace OrvalisSDK {

using CanvasOps::DeviceHolds;
using CanvasOps::MaxPackedSize;

namespace {

constexpr uint32_t kRecordVersion = 1;
constexpr uint32_t kBitsPerChannel = 32;
// No deflate stream codes more than 1032 bytes in one, and a channel stored as an embedded
// 8-bit record takes at least one byte per value before compression.
constexpr uint64_t kMaxInflation = 1032;

}  // namespace

void CCanvasF32::Save(CTgxBinaryArchive& archive)
{
    CDataProxyLocker lock(this);
    archive.WriteUInt(kRecordVersion);
    archive.WriteUInt(kBitsPerChannel);
    archive.WriteUInt(m_channels);
    archive.WriteUInt(m_width);
    archive.WriteUInt(m_height);
    archive.WriteUInt(m_width * m_channels * 4);
    archive.WriteFloat(m_physWidthMm);
    archive.WriteFloat(m_physHeightMm);
    // Each channel of the whole image (whatever the ROI), so the stored pixels always match
    // the stored size.
    std::vector<unsigned char> block;
    for (uint32_t c = 0; c < m_channels; ++c) {
        archive.WriteUInt(c);
        CCanvasF32 plane(m_width, m_height, 1);
        CopyChannelToPlane(c, plane);
        CCanvasColour low;
        CCanvasColour high;
        plane.MinMax(low, high);
        const bool unitRange = plane.HasPixels() && low.m_red >= 0.0f && high.m_red <= 1.0f;
        archive.WriteBool(unitRange);
        if (unitRange) {
            std::unique_ptr<CCanvasU8> codes(plane.EncodeToU8());
            if (!codes)
                throw kArchiveWritingError;
            codes->Save(archive);
            continue;
        }
        plane.ZeroPadBytes();
        archive.WriteUInt(static_cast<uint32_t>(plane.m_step));
        DeltaCompress(plane.m_data, static_cast<unsigned>(plane.m_dataSize), block);
        archive.WriteUInt(static_cast<uint32_t>(block.size()));
        archive.WriteRaw(block.data(), static_cast<unsigned>(block.size()));
    }
}

bool CCanvasF32::Load(CTgxBinaryArchive& archive)
{
    CDataProxyLocker lock(this);
    auto read = [&]() -> bool {
        uint32_t version = 0;
        archive.ReadUInt(version);
        if (version > kRecordVersion)
            return false;
        uint32_t bits = 0;
        archive.ReadUInt(bits);
        if (!QUEN_CHECK(bits == kBitsPerChannel, "bpc == 32"))
            return false;
        uint32_t channels = 0, width = 0, height = 0, rowBytes = 0;
        archive.ReadUInt(channels);
        archive.ReadUInt(width);
        archive.ReadUInt(height);
        archive.ReadUInt(rowBytes);
        float physWidth = 1.0f;
        float physHeight = 1.0f;
        archive.ReadFloat(physWidth);
        archive.ReadFloat(physHeight);

        if (channels == 0 && width == 0 && height == 0) {
            if (m_ownsData)
                FreeData();
            MakeEmpty();
            SetPhysicalSize(physWidth, physHeight);
            return true;
        }
        // Every field is checked before the canvas is touched.
        size_t step = 0;
        size_t bytes = 0;
        const uint64_t values = uint64_t(width) * height * channels;
        if (!QUEN_CHECK(channels >= 1 && channels <= 4, "channels >= 1 && channels <= 4") ||
            !QUEN_CHECK(CheckedLayout(width, height, channels, 4, step, bytes),
                        "canvas size within limits") ||
            !QUEN_CHECK(uint64_t(rowBytes) == uint64_t(width) * channels * 4,
                        "rowBytes == width * channels * 4"))
            return false;
        // Each channel takes its index, its flag and at least its values deflated as densely as
        // deflate goes: a short archive fails with the archive's reading error, before the canvas
        // (or an embedded record) is allocated.
        const uint64_t perChannel = archive.DeviceSpan(4) + archive.DeviceSpan(1);
        if (!DeviceHolds(archive, values / kMaxInflation + uint64_t(channels) * perChannel))
            throw kArchiveReadingError;

        SetPhysicalSize(physWidth, physHeight);
        if (!Allocate(width, height, channels) && width != 0 && height != 0)
            return false;
        // A canvas that already had this shape keeps its pixels and ROI: the record fills the
        // whole image.
        SetROI(0, 0, width, height);
        const bool hasArea = width != 0 && height != 0;

        for (uint32_t i = 0; i < channels; ++i) {
            uint32_t check = 0;
            archive.ReadUInt(check);
            if (!QUEN_CHECK(check == i, "check == chan"))
                return false;
            bool unitRange = false;
            archive.ReadBool(unitRange);
            if (unitRange) {
                CCanvasU8 codes;
                if (!codes.Load(archive))
                    return false;
                if (!hasArea)
                    continue;
                // The embedded canvas is inserted over the whole image: it must be exactly one
                // plane of it.
                if (!QUEN_CHECK(codes.Channels() == 1 && codes.Width() == width && codes.Height() == height,
                                "channel record matches the canvas"))
                    return false;
                std::unique_ptr<CCanvasF32> plane(codes.DecodeToF32());
                if (!plane || !plane->HasPixels())
                    return false;
                InsertChannel(*plane, i);
                continue;
            }
            uint32_t planeStep = 0;
            uint32_t n = 0;
            archive.ReadUInt(planeStep);
            archive.ReadUInt(n);
            const uint64_t planeBytes = uint64_t(planeStep) * height;
            if (!QUEN_CHECK((uint64_t(planeStep) >= uint64_t(width) * 4 || height == 0) &&
                                planeBytes <= kMaxBytes,
                            "channel step") ||
                !QUEN_CHECK(n <= MaxPackedSize(planeBytes), "channel block size"))
                return false;
            if (!DeviceHolds(archive, n == 0 ? 0 : archive.DeviceSpan(n)))
                throw kArchiveReadingError;
            std::vector<unsigned char> packed(n);
            if (n != 0)
                archive.ReadRaw(packed.data(), n);
            // A damaged block throws the block's own failure: callers decide what it means.
            std::vector<unsigned char> unpacked;
            DeltaDecompress(packed, unpacked, static_cast<size_t>(planeBytes));
            if (!QUEN_CHECK(unpacked.size() == planeBytes, "0"))
                return false;
            if (!hasArea)
                continue;
            CCanvasF32 plane(width, height, 1);
            if (!plane.m_data)
                return false;
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(plane.m_data + size_t(y) * plane.m_step, unpacked.data() + size_t(y) * planeStep,
                            size_t(width) * 4);
            InsertChannel(plane, i);
        }
        return true;
    };
    // Reading errors and damaged blocks propagate, as from the 8-bit record.
    return read();
}

}  // namespace OrvalisSDK
