// CCanvasF32: construction, storage, copying and paging.

#include "imaging/canvas/CCanvasF32.h"

#include "core/memory/CDataManager.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasF32KernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"

#include <cstring>

namespace OrvalisSDK {

using Kernels::KSize;
using namespace CanvasOps;

// ---------------------------------------------------------------- construction

CCanvasF32::CCanvasF32() : CCanvas(4)
{
    Trace("Construct empty");
    CDataManager::OnProxyCreated(this);
}

CCanvasF32::CCanvasF32(uint32_t width, uint32_t height, uint32_t channels) : CCanvas(4)
{
    // The lock spans allocation and registration, so the manager is told of the canvas only once
    // its shape and storage are settled. The result of the allocation is not tested: a canvas left
    // without pixels is registered too.
    CDataProxyLocker lock(this);
    Trace("Construct sized", float(width), float(height), float(channels));
    AllocateStorage(width, height, channels);
    CDataManager::OnProxyCreated(this);
}

CCanvasF32::CCanvasF32(const CCanvas& source) : CCanvas(4)
{
    CDataProxyLocker lock(this);
    Trace("Copy construct");
    {
        // The inner scope gives up the source's lock before the manager is told of the new canvas.
        CDataProxyLocker sourceLock(Proxy(source));
        // A source with no channels skips allocation, so its copy is simply an empty canvas.
        if (source.Channels() != 0 && AllocateStorage(source.Width(), source.Height(), source.Channels()))
            CopyImage(source);
    }
    CDataManager::OnProxyCreated(this);
}

// The cast selects the CCanvas overload; without it this constructor would delegate to itself.
CCanvasF32::CCanvasF32(const CCanvasF32& source) : CCanvasF32(static_cast<const CCanvas&>(source)) {}

CCanvasF32::~CCanvasF32()
{
    Trace("Destruct");
    // The manager hears of the destruction while the storage still exists; the pixels are released
    // after that.
    CDataManager::OnProxyDestroyed(this);
    ReleaseStorageForDestruction();
}

bool CCanvasF32::AllocateStorage(uint32_t width, uint32_t height, uint32_t channels)
{
    return AllocatePixelStorage(width, height, channels, CCanvasF32KernelTable::Row(channels));
}

bool CCanvasF32::Allocate(uint32_t width, uint32_t height, uint32_t channels)
{
    CDataProxyLocker lock(this);
    // Pixels already owned in the same shape are kept with their old values, so callers must not
    // expect cleared content. A canvas over memory it does not own fails this test even when the
    // shape matches, and goes on to get storage of its own.
    if (m_ownsData && m_data && width == m_width && height == m_height && channels == m_channels)
        return true;
    if (m_ownsData)
        FreeData();
    return AllocateStorage(width, height, channels);
}

const CanvasDirectKernelsF32* CCanvasF32::DirectKernels() const
{
    return m_kernels ? CCanvasF32KernelTable::Direct(m_channels) : nullptr;
}

bool CCanvasF32::IsF32Operand(const CCanvas& other, uint32_t channels) const
{
    // The element type is judged by size alone: 4 bytes per value counts as float.
    return other.ElemSize() == 4 && other.Channels() == channels && Covers(other);
}

bool CCanvasF32::IsByteMask(const CCanvas& mask) const
{
    return mask.ElemSize() == 1 && mask.Channels() == 1 && Covers(mask);
}

// ---------------------------------------------------------------- storage operations

CCanvas* CCanvasF32::Clone()
{
    CDataProxyLocker lock(this);
    Trace("Clone");
    // The copy constructor locks this canvas again as its source, so the lock must be re-entrant
    // within a thread.
    return new CCanvasF32(*this);
}

CCanvas* CCanvasF32::CloneEmpty()
{
    CDataProxyLocker lock(this);
    Trace("CloneEmpty");
    // An empty canvas has no channel count that the sized constructor would accept.
    if (m_channels == 0)
        return new CCanvasF32();
    return new CCanvasF32(m_width, m_height, m_channels);
}

CCanvas* CCanvasF32::CloneEmptySized(uint32_t width, uint32_t height, uint32_t channels)
{
    CDataProxyLocker lock(this);
    Trace("CloneEmpty sized", float(width), float(height), float(channels));
    return new CCanvasF32(width, height, channels);
}

void CCanvasF32::ReshapeTo(const CCanvas& source)
{
    // With a partial ROI on either side the shape stays as it is, so a copy into a 64 x 64 ROI of
    // a larger canvas cannot replace that canvas's storage.
    if (!ROIIsWholeImage() || !source.ROIIsWholeImage())
        return;
    if (m_width == source.Width() && m_height == source.Height() && m_channels == source.Channels())
        return;
    if (source.Channels() == 0) {
        if (m_ownsData)
            FreeData();
        MakeEmpty();
        return;
    }
    Allocate(source.Width(), source.Height(), source.Channels());
}

void CCanvasF32::Copy(const CCanvas& source)
{
    if (&source == this)
        return;
    CDataProxyLocker lock({this, Proxy(source)});
    Trace("Copy");
    ReshapeTo(source);
    if (!m_data)
        return;
    // The kernels trust both regions: a source of another channel count or smaller than this
    // ROI is refused instead of read beyond its rows.
    if (!QUEN_CHECK(source.Channels() == m_channels, "Channels() == source.Channels()") ||
        !QUEN_CHECK(Covers(source), "source covers ROI"))
        return;
    // Any other element size has nothing to copy from.
    const uint8_t* src = source.ElemSize() == 4   ? reinterpret_cast<const uint8_t*>(source.DataF32(0))
                         : source.ElemSize() == 1 ? source.DataU8(0)
                                                  : nullptr;
    // Both addresses are ROI origins and the size is this ROI's, so a larger source is cropped:
    // 100 x 80 into a 64 x 64 ROI copies the top left 64 x 64 pixels.
    if (src)
        CopyRegion(source, Address(0, 0, 0), src, RoiOf(*this));
}

void CCanvasF32::CopyImage(const CCanvas& source)
{
    // The whole source image, whatever its ROI, so that a copy never holds undefined pixels.
    if (!m_data || source.Channels() != m_channels || source.Width() != m_width ||
        source.Height() != m_height || !source.HasPixels())
        return;
    CopyRegion(source, m_data, ImageOrigin(source),
               KSize{static_cast<int>(m_width), static_cast<int>(m_height)});
}

// Nothing is checked here: callers must have matched the channel counts and made sure that size
// fits both canvases.
void CCanvasF32::CopyRegion(const CCanvas& source, uint8_t* dst, const uint8_t* src, KSize size)
{
    float* out = reinterpret_cast<float*>(dst);
    if (source.ElemSize() == 4) {
        const float* in = reinterpret_cast<const float*>(src);
        if (KernelRow()->copy) {
            KernelRow()->copy(in, StepOf(source), out, StepOf(*this), size);
        } else {
            // Only pixel bytes are copied, not the whole step. Five 3-channel pixels take 5 * 3 *
            // 4 = 60 bytes; copying a full 64-byte step would also overwrite padding, or pixels to
            // the right of a partial ROI.
            const size_t rowBytes = size_t(size.width) * m_channels * 4;
            for (int y = 0; y < size.height; ++y)
                std::memcpy(dst + size_t(y) * m_step, src + size_t(y) * source.Step(), rowBytes);
        }
    } else if (source.ElemSize() == 1) {
        // Bytes b become 2b / 255 - 1 (every channel count, the 2-channel one included).
        const auto convert = DirectKernels()->scaleU8ToF32;
        Kernels::InRowBands(src, StepOf(source), out, StepOf(*this), size, int(m_channels),
                            [convert](const uint8_t* s, int sStep, float* d, int dStep, KSize band) {
                                // The last two arguments are the output range: byte 0 gives -1, 51
                                // gives -0.6 and 255 gives 1. No byte gives exactly 0, as 127 and
                                // 128 land about 0.004 either side of it.
                                convert(s, sStep, d, dStep, band, -1.0f, 1.0f);
                            });
    }
}

void CCanvasF32::CopyWithBorder(const CCanvas& source, uint32_t left, uint32_t top)
{
    CDataProxyLocker lock({this, Proxy(source)});
    if (!m_data || !KernelRow() || !KernelRow()->copyReplicateBorder)
        return;
    // The sums are widened to 64 bits because a huge offset would wrap in 32: 4294967295 + 2 would
    // become 1 and pass the test.
    const bool fits = source.ElemSize() == 4 && source.HasPixels() && source.Channels() == m_channels &&
                      uint64_t(source.Width()) + left <= m_roiWidth &&
                      uint64_t(source.Height()) + top <= m_roiHeight;
    if (!QUEN_CHECK(fits, "source + border fits the canvas"))
        return;
    const KSize srcSize{static_cast<int>(source.Width()), static_cast<int>(source.Height())};
    // The source is read from its image origin, ignoring its ROI, while the output fills this ROI.
    // A 100 x 50 source at left 4, top 2 in a 108 x 54 ROI leaves 4 columns on each side and 2
    // rows above and below to be filled from its edges. The kernel takes top before left, the
    // reverse of this method's parameters.
    KernelRow()->copyReplicateBorder(reinterpret_cast<const float*>(ImageOrigin(source)), StepOf(source),
                                     srcSize, DataF32(0), StepOf(*this), RoiOf(*this), static_cast<int>(top),
                                     static_cast<int>(left));
}

void CCanvasF32::ZeroPadBytes()
{
    CDataProxyLocker lock(this);
    Trace("ZeroPadBytes");
    ZeroRowPadding();
}

// ---------------------------------------------------------------- element access

const float* CCanvasF32::PixelF32(uint32_t x, uint32_t y, uint32_t channel) const
{
    return reinterpret_cast<const float*>(Address(x, y, channel));
}

float* CCanvasF32::PixelF32(uint32_t x, uint32_t y, uint32_t channel)
{
    return reinterpret_cast<float*>(Address(x, y, channel));
}

const float* CCanvasF32::DataF32(uint32_t channel) const
{
    // This is the start of the ROI, to be paired with the ROI's size; whole-image work starts from
    // m_data instead.
    return PixelF32(0, 0, channel);
}

float* CCanvasF32::DataF32(uint32_t channel)
{
    return PixelF32(0, 0, channel);
}

// No lock is taken here, so the caller must already hold those of both canvases. A plane of the
// wrong shape or a channel out of range leaves the plane untouched, without a report.
void CCanvasF32::CopyChannelToPlane(uint32_t channel, CCanvasF32& plane) const
{
    if (!m_data || !plane.m_data || channel >= m_channels || plane.m_channels != 1 ||
        plane.m_width != m_width || plane.m_height != m_height)
        return;
    const KSize whole{static_cast<int>(m_width), static_cast<int>(m_height)};
    // The offset is added after the cast and so counts floats: channel 2 of a 3-channel image
    // starts 8 bytes in, and its values are floats 2, 5, 8 and so on of each row.
    CCanvasF32KernelTable::ChannelCopier(m_channels, 1)(reinterpret_cast<const float*>(m_data) + channel,
                                                        StepOf(*this), reinterpret_cast<float*>(plane.m_data),
                                                        StepOf(plane), whole);
}

}  // namespace OrvalisSDK
