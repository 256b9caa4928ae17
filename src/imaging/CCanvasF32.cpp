// CCanvasF32: construction, storage, copying and paging.

#include "imaging/CCanvasF32.h"

#include "core/CDataManager.h"
#include "core/CLogging.h"
#include "core/CompressedBlock.h"
#include "imaging/CCanvasF32KernelTable.h"
#include "imaging/kernels/ImageMemory.h"

#include <cstring>
#include <vector>

// Gives a float canvas its pixel memory, fills it from other canvases and pages it out and back.
// Constructors and Allocate go through AllocateStorage, which sets the geometry, the kernel row
// and the state together. Copy first lets ReshapeTo adapt the canvas, then hands the pixels to
// CopyRegion, which the copy constructor also reaches through CopyImage. Compress and Decompress
// exchange m_data for m_packed and leave the geometry alone, because it is needed to rebuild the
// buffer. Code that touches pixels therefore has to hold a CDataProxyLocker or cope with a null
// m_data.
#define CANVAS_CHECK(cond, text) ::OrvalisSDK::CheckAssertion(static_cast<bool>(cond), text, __FILE__, __LINE__)

namespace OrvalisSDK {

using Kernels::KSize;

namespace {

// The kernels take int sizes; this is the region of interest, not the whole image.
KSize RoiOf(const CCanvas& canvas)
{
    return KSize{static_cast<int>(canvas.ROIWidth()), static_cast<int>(canvas.ROIHeight())};
}

// Distance between rows in bytes, even where the kernel's pixel pointers are float.
int StepOf(const CCanvas& canvas) { return static_cast<int>(canvas.Step()); }

} // namespace

// ---------------------------------------------------------------- construction

CCanvasF32::CCanvasF32() : CCanvas(4)
{
    Trace("Construct empty");
    CDataManager::OnProxyCreated(this);
}

CCanvasF32::CCanvasF32(uint32_t width, uint32_t height, uint32_t channels) : CCanvas(4)
{
    CDataProxyLocker lock(this);
    Trace("Construct sized", float(width), float(height), float(channels));
    AllocateStorage(width, height, channels);
    // Comes last, so the manager is told of the canvas only once its storage and state are
    // settled.
    CDataManager::OnProxyCreated(this);
}

CCanvasF32::CCanvasF32(const CCanvas& source) : CCanvas(4)
{
    CDataProxyLocker lock(this);
    Trace("Copy construct");
    {
        CDataProxyLocker sourceLock(Proxy(source));
        // An empty source has zero channels, which AllocateStorage would report as a failed check,
        // so it is skipped and the copy stays empty. The new ROI is the whole image, whatever the
        // source's ROI was.
        if (source.Channels() != 0 && AllocateStorage(source.Width(), source.Height(), source.Channels()))
            CopyImage(source);
    }
    CDataManager::OnProxyCreated(this);
}

// A member-wise copy would share m_data, and both destructors would then free it.
CCanvasF32::CCanvasF32(const CCanvasF32& source) : CCanvasF32(static_cast<const CCanvas&>(source)) {}

CCanvasF32::~CCanvasF32()
{
    Trace("Destruct");
    // Has to precede the free, which runs without a locker.
    CDataManager::OnProxyDestroyed(this);
    // Nobody else can hold the canvas now; freeing directly spares paging a packed canvas in.
    if (m_ownsData)
        FreePixels(m_data);
    m_data = nullptr;
    m_packed.clear();
}

// Overwrites m_data without freeing it, so the caller must have released any owned buffer. True
// means that pixels exist: an accepted size of zero bytes keeps its geometry and kernel row but
// returns false with state kNoData.
bool CCanvasF32::AllocateStorage(uint32_t width, uint32_t height, uint32_t channels)
{
    const CanvasKernelRowF32* row = CCanvasF32KernelTable::Row(channels);
    size_t step = 0;
    size_t bytes = 0;
    const bool channelsOk = CANVAS_CHECK(row != nullptr, "channels >= 1 && channels <= 4");
    // The && skips the layout check after a bad channel count, so only the first failure is
    // reported and step and bytes stay 0.
    const bool sizeOk = channelsOk && CANVAS_CHECK(CheckedLayout(width, height, channels, 4, step, bytes),
                                                   "canvas size within limits");
    int allocatedStep = 0;
    float* data = nullptr;
    if (sizeOk && bytes != 0) {
        data = row->allocate(static_cast<int>(width), static_cast<int>(height), &allocatedStep);
        // The allocator's row rule is ours; anything else would break every address.
        if (data && size_t(allocatedStep) != step) {
            Kernels::FreeImage(data);
            data = nullptr;
        }
    }
    m_data = reinterpret_cast<uint8_t*>(data);
    m_packed.clear();
    if (!sizeOk || (bytes != 0 && !data)) {
        // A refused or failed allocation leaves an empty canvas, so no code that trusts the
        // geometry can walk memory that is not there.
        MakeEmpty();
        return false;
    }
    m_width = width;
    m_height = height;
    m_channels = channels;
    m_roiX = m_roiY = 0;
    m_roiWidth = width;
    m_roiHeight = height;
    m_step = step;
    m_dataSize = bytes;
    m_kernels = row;
    m_ownsData = true;
    SetState(data ? kResident : kNoData);
    return data != nullptr;
}

// Frees nothing: an owned buffer must be gone before this call, or its only pointer is lost.
void CCanvasF32::MakeEmpty()
{
    m_data = nullptr;
    m_width = m_height = m_channels = 0;
    m_roiX = m_roiY = 0;
    m_roiWidth = m_roiHeight = 0;
    m_step = 0;
    m_dataSize = 0;
    m_kernels = nullptr;
    m_ownsData = false;
    m_packed.clear();
    SetState(kNoData);
}

bool CCanvasF32::Allocate(uint32_t width, uint32_t height, uint32_t channels)
{
    CDataProxyLocker lock(this);
    // With an unchanged shape the buffer is reused as it is: old pixels and the current ROI both
    // survive.
    if (m_ownsData && m_data && width == m_width && height == m_height && channels == m_channels)
        return true;
    // The old pixels go before the new ones are requested, so a refused or failed allocation loses
    // them. A caller that wants them back must move them out first, as TurnQuarter does with
    // TakeData.
    if (m_ownsData)
        FreeData();
    return AllocateStorage(width, height, channels);
}

const CanvasDirectKernelsF32* CCanvasF32::DirectKernels() const
{
    // A null m_kernels marks an empty canvas, whose channel count of 0 must not reach the table.
    return m_kernels ? CCanvasF32KernelTable::Direct(m_channels) : nullptr;
}

bool CCanvasF32::IsF32Operand(const CCanvas& other, uint32_t channels) const
{
    // Element size alone identifies float pixels here; the region test keeps kernels from reading
    // past the operand's rows.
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
    // The copy constructor locks this canvas again as its source, so the locks must be able to
    // nest on one thread.
    return new CCanvasF32(*this);
}

CCanvas* CCanvasF32::CloneEmpty()
{
    CDataProxyLocker lock(this);
    Trace("CloneEmpty");
    // Zero channels would fail the check in the sized constructor.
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

// Adapts the canvas only when both ROIs are whole images. A 100x80 canvas receiving a 50x40 source
// becomes 50x40, but with a 50x40 ROI set inside it, it keeps its size and Copy overwrites just
// that region.
void CCanvasF32::ReshapeTo(const CCanvas& source)
{
    if (!ROIIsWholeImage() || !source.ROIIsWholeImage())
        return;
    if (m_width == source.Width() && m_height == source.Height() && m_channels == source.Channels())
        return;
    // Allocate would reject zero channels, so an empty source empties this canvas directly.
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
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    Trace("Copy");
    ReshapeTo(source);
    if (!m_data)
        return;
    // The kernels trust both regions: a source of another channel count or smaller than this
    // ROI is refused instead of read beyond its rows.
    if (!CANVAS_CHECK(source.Channels() == m_channels, "Channels() == source.Channels()") ||
        !CANVAS_CHECK(Covers(source), "source covers ROI"))
        return;
    // Any other element size has nothing to copy from.
    const uint8_t* src = source.ElemSize() == 4   ? reinterpret_cast<const uint8_t*>(source.DataF32(0))
                         : source.ElemSize() == 1 ? source.DataU8(0)
                                                  : nullptr;
    // The size is this canvas's ROI, so a larger source region contributes only its top left part.
    if (src)
        CopyRegion(source, Address(0, 0, 0), src, RoiOf(*this));
}

void CCanvasF32::CopyImage(const CCanvas& source)
{
    // The whole source image, whatever its ROI, so that a copy never holds undefined pixels.
    if (!m_data || source.Channels() != m_channels || source.Width() != m_width || source.Height() != m_height ||
        !source.HasPixels())
        return;
    // Both pointers are image origins, not ROI origins, to match the full width and height passed
    // here.
    CopyRegion(source, m_data, ImageOrigin(source), KSize{static_cast<int>(m_width), static_cast<int>(m_height)});
}

// dst and src already point at the first pixel to copy. Channel counts and region sizes must have
// been checked by the caller, since nothing is checked here. From a byte source, 0 arrives as -1,
// 51 as -0.6 and 255 as 1.
void CCanvasF32::CopyRegion(const CCanvas& source, uint8_t* dst, const uint8_t* src, KSize size)
{
    float* out = reinterpret_cast<float*>(dst);
    if (source.ElemSize() == 4) {
        const float* in = reinterpret_cast<const float*>(src);
        if (KernelRow()->copy) {
            KernelRow()->copy(in, StepOf(source), out, StepOf(*this), size);
        } else {
            // Only the pixels of the region are copied, 800 bytes a row for 100 two-channel
            // pixels, so padding and pixels outside the ROI keep their values.
            const size_t rowBytes = size_t(size.width) * m_channels * 4;
            for (int y = 0; y < size.height; ++y)
                std::memcpy(dst + size_t(y) * m_step, src + size_t(y) * source.Step(), rowBytes);
        }
    } else if (source.ElemSize() == 1) {
        // Bytes b become 2b / 255 - 1 (every channel count, the 2-channel one included).
        DirectKernels()->scaleU8ToF32(src, StepOf(source), out, StepOf(*this), size, -1.0f, 1.0f);
    }
}

// Puts the whole source image at (left, top) of this ROI and replicates its edges into the rest.
// For a 5x5 box filter on a 100x80 image, RunBordered passes a 105x85 canvas and (2, 2), which
// leaves three columns and rows at the right and bottom.
void CCanvasF32::CopyWithBorder(const CCanvas& source, uint32_t left, uint32_t top)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    if (!m_data || !KernelRow() || !KernelRow()->copyReplicateBorder)
        return;
    // The sums are 64-bit so that a huge left or top cannot wrap round and appear to fit.
    const bool fits = source.ElemSize() == 4 && source.HasPixels() && source.Channels() == m_channels &&
                      uint64_t(source.Width()) + left <= m_roiWidth &&
                      uint64_t(source.Height()) + top <= m_roiHeight;
    if (!CANVAS_CHECK(fits, "source + border fits the canvas"))
        return;
    const KSize srcSize{static_cast<int>(source.Width()), static_cast<int>(source.Height())};
    KernelRow()->copyReplicateBorder(reinterpret_cast<const float*>(ImageOrigin(source)), StepOf(source), srcSize,
                                     DataF32(0), StepOf(*this), RoiOf(*this), static_cast<int>(top),
                                     static_cast<int>(left));
}

bool CCanvasF32::Compress()
{
    // Having nothing to page out counts as success; a buffer the canvas does not own is never
    // packed.
    if (State() != kResident || !m_data || !m_ownsData)
        return true;
    try {
        CompressBlock(m_data, m_dataSize, m_packed);
    } catch (...) {
        m_packed.clear();
    }
    // Covers a thrown exception as well as an empty result. The pixels are still resident, because
    // they are freed only after this test.
    if (m_packed.empty())
        return false;
    FreePixels(m_data);
    m_data = nullptr;
    SetState(kCompressed);
    return true;
}

// Builds the new buffer aside and changes the members only at the end, so after a failure the
// packed block and state are intact and the call can be repeated.
bool CCanvasF32::Decompress()
{
    if (State() == kResident || State() == kNoData)
        return true;
    std::vector<unsigned char> unpacked;
    try {
        DecompressBlock(m_packed, unpacked, m_dataSize);
    } catch (...) {
        return false;   // a damaged block leaves the canvas paged out
    }
    if (unpacked.size() != m_dataSize || !KernelRow())
        return false;
    int newStep = 0;
    float* data = KernelRow()->allocate(static_cast<int>(m_width), static_cast<int>(m_height), &newStep);
    if (!CANVAS_CHECK(data != nullptr, "m_data != NULL"))
        return false;
    // The block was packed with rows m_step apart and is copied back in one piece, so another step
    // would shift every row after the first.
    if (!CANVAS_CHECK(size_t(newStep) == m_step, "newStep == m_step")) {
        Kernels::FreeImage(data);
        return false;
    }
    std::memcpy(data, unpacked.data(), m_dataSize);
    m_data = reinterpret_cast<uint8_t*>(data);
    m_packed.clear();
    // clear() keeps the vector's capacity; this asks for the packed memory to be given back.
    m_packed.shrink_to_fit();
    SetState(kResident);
    return true;
}

// What the canvas occupies now, whereas DataSize gives the unpacked size even while it is paged
// out.
size_t CCanvasF32::MemorySize() { return State() != kResident ? m_packed.size() : m_dataSize; }

size_t CCanvasF32::DataSize() { return m_dataSize; }

// Counts pixels without row padding, so it can differ from m_dataSize: 10x10 with 3 channels gives
// 1200 + 40 = 1240.
size_t CCanvasF32::AllocationSize() { return size_t(m_width) * m_height * m_channels * 4 + 40; }

void CCanvasF32::ZeroPadBytes()
{
    CDataProxyLocker lock(this);
    Trace("ZeroPadBytes");
    const size_t used = size_t(m_width) * m_channels * 4;
    // Without padding there is nothing to clear, and the test also keeps m_step - used from
    // wrapping.
    if (!m_data || used >= m_step)
        return;
    for (uint32_t y = 0; y < m_height; ++y)
        std::memset(m_data + y * m_step + used, 0, m_step - used);
}

// ---------------------------------------------------------------- element access

const float* CCanvasF32::PixelF32(uint32_t x, uint32_t y, uint32_t channel) const
{
    // Coordinates count from the ROI origin, so (0, 0) is the first pixel of the ROI.
    return reinterpret_cast<const float*>(Address(x, y, channel));
}

float* CCanvasF32::PixelF32(uint32_t x, uint32_t y, uint32_t channel)
{
    return reinterpret_cast<float*>(Address(x, y, channel));
}

const float* CCanvasF32::DataF32(uint32_t channel) const { return PixelF32(0, 0, channel); }

float* CCanvasF32::DataF32(uint32_t channel) { return PixelF32(0, 0, channel); }

// Works on the whole image and ignores both ROIs. It takes no locker, so the caller must keep both
// canvases resident; a null buffer or a mismatched shape returns silently with the plane
// unchanged.
void CCanvasF32::CopyChannelToPlane(uint32_t channel, CCanvasF32& plane) const
{
    if (!m_data || !plane.m_data || channel >= m_channels || plane.m_channels != 1 || plane.m_width != m_width ||
        plane.m_height != m_height)
        return;
    const KSize whole{static_cast<int>(m_width), static_cast<int>(m_height)};
    // Channels are interleaved, so the start is offset by the channel index: channel 2 of 3 is
    // read from floats 2, 5, 8 and so on.
    CCanvasF32KernelTable::ChannelCopier(m_channels, 1)(reinterpret_cast<const float*>(m_data) + channel,
                                                         StepOf(*this), reinterpret_cast<float*>(plane.m_data),
                                                         StepOf(plane), whole);
}

} // namespace OrvalisSDK
