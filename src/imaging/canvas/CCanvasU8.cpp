// CCanvasU8: construction, storage, copying, element access, raw data and the alpha
// channel's insertion. The pixel operations are in CCanvasU8Ops.cpp.

#include "imaging/canvas/CCanvasU8.h"

#include "core/memory/CDataManager.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CanvasKernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"
#include "imaging/kernels/PixelKernels.h"
#include "imaging/kernels/YuvKernels.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace OrvalisSDK {

using Kernels::KSize;
using namespace CanvasOps;

// ---------------------------------------------------------------- construction

CCanvasU8::CCanvasU8() : CCanvas(1)
{
    Trace("Construct empty");
    CDataManager::OnProxyCreated(this);
}

// The tag is kept as the colour profile. The data manager is told of the canvas last, once its
// storage has been set up.
CCanvasU8::CCanvasU8(uint32_t width, uint32_t height, uint32_t channels, int tag) : CCanvas(1)
{
    CDataProxyLocker lock(this);
    Trace("Construct sized", float(width), float(height));
    m_colourProfile = tag;
    AllocateStorage(width, height, channels);
    CDataManager::OnProxyCreated(this);
}

// A source without channels passes on its profile and physical size but no pixels. The inner scope
// ends the source's lock before this canvas is announced to the data manager.
CCanvasU8::CCanvasU8(const CCanvas& source) : CCanvas(1)
{
    CDataProxyLocker lock(this);
    Trace("Copy construct");
    {
        CDataProxyLocker sourceLock(Proxy(source));
        m_colourProfile = source.ColourProfile();
        m_physWidthMm = source.PhysicalWidth();
        m_physHeightMm = source.PhysicalHeight();
        if (source.Channels() != 0 && AllocateStorage(source.Width(), source.Height(), source.Channels()))
            Copy(source);
    }
    CDataManager::OnProxyCreated(this);
}

// A constructor taking the base class does not count as a copy constructor, so this one is spelled
// out to send copies of the same type through the pixel-copying path.
CCanvasU8::CCanvasU8(const CCanvasU8& source) : CCanvasU8(static_cast<const CCanvas&>(source)) {}

// The manager drops the canvas before its storage goes, the reverse of the order in the
// constructors.
CCanvasU8::~CCanvasU8()
{
    Trace("Destruct");
    CDataManager::OnProxyDestroyed(this);
    ReleaseStorageForDestruction();
}

// The kernel row is chosen by channel count and handed over with the storage. Pixels already held
// are not released here; Allocate does that first.
bool CCanvasU8::AllocateStorage(uint32_t width, uint32_t height, uint32_t channels)
{
    return AllocatePixelStorage(width, height, channels, CanvasKernelTable::RowU8(channels));
}

// A tag of 0 keeps the present profile. An owned block of the same shape is reused with its old
// pixels, so callers must not expect cleared memory. Otherwise owned pixels are freed before the
// new block is requested, so a failure loses them; pixels the canvas does not own are left to
// their owner.
bool CCanvasU8::Allocate(uint32_t width, uint32_t height, uint32_t channels, int tag)
{
    CDataProxyLocker lock(this);
    if (tag != 0)
        m_colourProfile = tag;
    if (m_ownsData && m_data && width == m_width && height == m_height && channels == m_channels)
        return true;
    if (m_ownsData)
        FreeData();
    return AllocateStorage(width, height, channels);
}

// Null while the canvas has no kernel row, so the result needs a test unless pixels are known to
// exist.
const CanvasDirectKernelsU8* CCanvasU8::DirectKernels() const
{
    return m_kernels ? CanvasKernelTable::DirectU8(m_channels) : nullptr;
}

// ---------------------------------------------------------------- storage operations

CCanvas* CCanvasU8::Clone()
{
    CDataProxyLocker lock(this);
    Trace("Clone");
    return new CCanvasU8(*this);
}

// The new canvas gets the shape and profile; pixels, ROI and physical size are not handed over.
// The caller owns it.
CCanvas* CCanvasU8::CloneEmpty()
{
    CDataProxyLocker lock(this);
    Trace("Clone empty");
    if (m_channels == 0)
        return new CCanvasU8();
    return new CCanvasU8(m_width, m_height, m_channels, m_colourProfile);
}

CCanvas* CCanvasU8::CloneEmptySized(uint32_t width, uint32_t height, uint32_t channels)
{
    CDataProxyLocker lock(this);
    Trace("Construct empty sized", float(width), float(height), float(channels));
    return new CCanvasU8(width, height, channels, m_colourProfile);
}

// Takes the source's shape only when both ROIs cover their whole images and the shapes differ;
// otherwise it writes inside this ROI and leaves the shape alone. Byte pixels are copied as they
// are, float pixels are scaled from the range -1..1.
void CCanvasU8::Copy(const CCanvas& source)
{
    if (&source == this)
        return;
    CDataProxyLocker lock({this, Proxy(source)});
    Trace("Copy");
    if (ROIIsWholeImage() && source.ROIIsWholeImage() &&
        (m_width != source.Width() || m_height != source.Height() || m_channels != source.Channels())) {
        // Copying a canvas without channels empties this one. Pixels it does not own are let go
        // without being freed.
        if (source.Channels() == 0) {
            if (m_ownsData)
                FreeData();
            MakeEmpty();
            return;
        }
        Allocate(source.Width(), source.Height(), source.Channels(), source.ColourProfile());
    }
    if (!m_data)
        return;
    // The kernels trust both regions: a source of another channel count or smaller than
    // this ROI is refused instead of read beyond its rows.
    if (!QUEN_CHECK(source.Channels() == m_channels, "Channels() == source.Channels()") ||
        !QUEN_CHECK(Covers(source), "source covers ROI"))
        return;
    const KSize roi = RoiOf(*this);
    if (source.ElemSize() == 1) {
        const uint8_t* src = source.DataU8(0);
        // A kernel row may lack a copy entry; the rows are then copied one by one, each side
        // advancing by its own step.
        if (KernelRow()->copy) {
            KernelRow()->copy(src, StepOf(source), DataU8(0), StepOf(*this), roi);
        } else {
            const size_t rowBytes = size_t(m_roiWidth) * m_channels;
            for (uint32_t y = 0; y < m_roiHeight; ++y)
                std::memcpy(DataU8(0) + y * m_step, src + y * source.Step(), rowBytes);
        }
    } else if (source.ElemSize() == 4) {
        const float* src = source.DataF32(0);
        // The 2-channel row only allocates: its conversion is called directly, as the byte copy
        // above copies its rows directly, so that no copy leaves the pixels unwritten.
        auto convert = KernelRow()->scaleF32ToU8;
        if (!convert && m_channels == 2)
            convert = &Kernels::ScaleF32ToU8<2>;
        // Each band of rows is converted on its own with its own size, so the conversion must not
        // depend on rows outside its band.
        if (convert && src)
            Kernels::InRowBands(
                src, StepOf(source), DataU8(0), StepOf(*this), roi, int(m_channels),
                [convert](const float* s, int sStep, uint8_t* d, int dStep, Kernels::KSize band) {
                    convert(s, sStep, d, dStep, band, -1.0f, 1.0f);
                });
    } else {
        // Any other element size leaves the pixels and the state as they were.
        return;
    }
    SetState(kResident);
}

// Places the whole source image, whatever its ROI, at (left, top) inside this ROI and fills the
// space around it by repeating the source's edge pixels. No resizing takes place: a source that
// does not fit is refused before anything is written.
void CCanvasU8::CopyWithBorder(const CCanvas& source, uint32_t left, uint32_t top)
{
    CDataProxyLocker lock({this, Proxy(source)});
    if (!m_data || !KernelRow() || !KernelRow()->copyReplicateBorder)
        return;
    // The sums are made in 64 bits so that a huge border cannot wrap round and appear to fit. A
    // 100 by 80 source with left 4 and top 2 needs an ROI of at least 104 by 82.
    const bool fits = source.ElemSize() == 1 && source.HasPixels() && source.Channels() == m_channels &&
                      uint64_t(source.Width()) + left <= m_roiWidth &&
                      uint64_t(source.Height()) + top <= m_roiHeight;
    if (!QUEN_CHECK(fits, "source + border fits the canvas"))
        return;
    const KSize srcSize{static_cast<int>(source.Width()), static_cast<int>(source.Height())};
    // The kernel takes the top border before the left one, the opposite of this method's own
    // parameters.
    KernelRow()->copyReplicateBorder(ImageOrigin(source), StepOf(source), srcSize, DataU8(0), StepOf(*this),
                                     RoiOf(*this), static_cast<int>(top), static_cast<int>(left));
}

// ---------------------------------------------------------------- element access

const uint8_t* CCanvasU8::PixelU8(uint32_t x, uint32_t y, uint32_t channel) const
{
    return Address(x, y, channel);
}

uint8_t* CCanvasU8::PixelU8(uint32_t x, uint32_t y, uint32_t channel)
{
    return Address(x, y, channel);
}

// Region operations pair this address with RoiOf. Work on the whole image starts from m_data or
// ImageOrigin instead, and mixing the two would shift the picture whenever the ROI is partial.
const uint8_t* CCanvasU8::DataU8(uint32_t channel) const
{
    return Address(0, 0, channel);
}

uint8_t* CCanvasU8::DataU8(uint32_t channel)
{
    return Address(0, 0, channel);
}

// ---------------------------------------------------------------- raw data

void CCanvasU8::CopyRawData(void* dest, size_t destStep)
{
    // No buffer size is passed in, so the caller must provide room for the ROI's rows at destStep;
    // only the step itself can be checked here.
    CDataProxyLocker lock(this);
    Trace("Copy raw data");
    const size_t rowBytes = size_t(m_roiWidth) * m_channels;
    if (!m_data || !dest || !QUEN_CHECK(destStep >= rowBytes, "destStep >= row bytes"))
        return;
    CopyRoiRows<uint8_t>(*this, dest, destStep);
}

// Gathers one channel of the ROI into a plane with one byte per pixel. The source address is
// already offset by the channel, so the copier only has to stride over the others.
void CCanvasU8::CopyRawDataPlanarChannel(void* dest, size_t destStep, uint32_t channel, size_t destSize)
{
    CDataProxyLocker lock(this);
    Trace("Copy raw data planar channel");
    if (!QUEN_CHECK(channel < Channels(), "channel < Channels()") ||
        !PlaneFitsBuffer(dest, destStep, destSize, "destSize >= rows the region needs"))
        return;
    ChannelCopier<uint8_t>(m_channels, 1)(PixelU8(0, 0, channel), StepOf(*this), static_cast<uint8_t*>(dest),
                                          static_cast<int>(destStep), RoiOf(*this));
}

bool CCanvasU8::PlaneFitsBuffer(const void* buffer, size_t step, size_t size, const char* sizeReport) const
{
    // An empty region is turned away without a report, and this also keeps the height minus one
    // below from wrapping.
    if (!m_data || m_roiWidth == 0 || m_roiHeight == 0)
        return false;
    // The rows must lie inside the buffer: the last one needs only its own width.
    const uint64_t needed = uint64_t(m_roiHeight - 1) * step + m_roiWidth;
    // For a region 100 wide and 10 high at step 128, 9 * 128 + 100 = 1252 bytes are enough, not
    // 1280. The step must also fit an int, because the copiers take int steps; testing that first
    // means the 64-bit product cannot have overflowed when it is compared.
    return QUEN_CHECK(buffer != nullptr, "buffer != NULL") &&
           QUEN_CHECK(step >= m_roiWidth, "step >= ROIWidth()") &&
           QUEN_CHECK(step <= uint64_t(INT_MAX) && needed <= size, sizeReport);
}

bool CCanvasU8::ImportRawData(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* src,
                              size_t srcStep, int tag)
{
    CDataProxyLocker lock(this);
    Trace("Import raw data", float(width), float(height), float(channels));
    // Checked before the canvas is touched: a bad request leaves it as it was.
    if (!QUEN_CHECK(channels >= 1 && channels <= 4, "channels >= 1 && channels <= 4") ||
        !QUEN_CHECK(uint64_t(srcStep) >= uint64_t(width) * channels, "srcStep >= width * channels"))
        return false;
    // A null source is accepted only when the area is zero and there is nothing to read.
    if (!src && width != 0 && height != 0)
        return false;
    if (!Allocate(width, height, channels, tag))
        return false;
    const size_t rowBytes = size_t(m_roiWidth) * m_channels;
    for (uint32_t y = 0; y < m_roiHeight; ++y)
        std::memcpy(PixelU8(0, y, 0), src + y * srcStep, rowBytes);
    return true;
}

// Overwrites one channel of the existing canvas and leaves the others alone. The width and height
// are only traced: the ROI decides how many pixels are read, so the source must match it.
void CCanvasU8::ImportRawDataPlanarChannel(uint32_t width, uint32_t height, uint32_t channel,
                                           const uint8_t* src, size_t srcStep, size_t srcSize)
{
    CDataProxyLocker lock(this);
    Trace("Import raw data planar channel", float(width), float(height), float(channel));
    if (!QUEN_CHECK(channel < Channels(), "channel < Channels()") ||
        !PlaneFitsBuffer(src, srcStep, srcSize, "srcSize >= rows the region needs"))
        return;
    ChannelCopier<uint8_t>(1, m_channels)(src, static_cast<int>(srcStep), PixelU8(0, 0, channel),
                                          StepOf(*this), RoiOf(*this));
}

void CCanvasU8::ExportYUVData(void* dest, size_t destSize)
{
    CDataProxyLocker lock(this);
    Trace("Export YUV data");
    // Y takes one byte per pixel, U and V a quarter of that each. A 640 by 480 region needs 307200
    // + 76800 + 76800 = 460800 bytes, with U starting at 307200 and V at 384000.
    const size_t YplaneBytes = size_t(m_roiWidth) * m_roiHeight;
    if (!QUEN_CHECK(m_channels == 3, "Channels() == 3") ||
        !QUEN_CHECK(destSize >= (YplaneBytes * 3) / 2, "destYUVdataSize >= (YplaneBytes * 3) / 2") || !dest ||
        !m_data || YplaneBytes == 0 || m_roiWidth > uint32_t(INT_MAX))
        return;
    Kernels::RgbSource source;
    // The converter takes one pointer per colour. All three point into the same interleaved pixel,
    // so the pixel stride is 3.
    for (int c = 0; c < 3; ++c)
        source.rgb[c] = PixelU8(0, 0, uint32_t(c));
    source.pixelStride = 3;
    source.srcStep = StepOf(*this);
    uint8_t* y = static_cast<uint8_t*>(dest);
    uint8_t* u = y + YplaneBytes;
    uint8_t* v = u + YplaneBytes / 4;
    Kernels::RgbToYuv420(source, RoiOf(*this), y, static_cast<int>(m_roiWidth), u, v,
                         static_cast<int>(m_roiWidth / 2));
}

// Clears the bytes between the end of each row's pixels and the next row, so that code handling
// whole rows does not pick up leftovers.
void CCanvasU8::ZeroPadBytes()
{
    CDataProxyLocker lock(this);
    Trace("ZeroPadBytes");
    ZeroRowPadding();
}

void CCanvasU8::RunCanvasOp(CCanvasOp& op)
{
    CDataProxyLocker lock(this);
    Trace("RunCanvasOp");
    // The operation sees the pixels of the ROI only; without pixels it is not called.
    if (m_data)
        ApplyToRoiPixels<uint8_t>(*this, op);
}

// ---------------------------------------------------------------- planes and alpha

void CCanvasU8::CopyChannelToPlane(uint32_t channel, CCanvasU8& plane) const
{
    // No lock is taken here, so the caller must hold both canvases. The plane has to exist already
    // with one channel and the full image size; any mismatch returns silently with the plane
    // unchanged.
    if (!m_data || !plane.m_data || channel >= m_channels || plane.m_channels != 1 ||
        plane.m_width != m_width || plane.m_height != m_height)
        return;
    const KSize whole{static_cast<int>(m_width), static_cast<int>(m_height)};
    ChannelCopier<uint8_t>(m_channels, 1)(m_data + channel, StepOf(*this), plane.m_data, StepOf(plane),
                                          whole);
}

// Turns a 3-channel canvas into a 4-channel one, working on whole images whatever the ROIs. A
// canvas with another channel count, or an alpha of another size or type, changes nothing, so an
// existing fourth channel is not replaced.
void CCanvasU8::InsertAlpha(const CCanvas& alpha)
{
    CDataProxyLocker lock({this, Proxy(alpha)});
    Trace("InsertAlpha");
    if (!m_data || m_channels != 3 || alpha.Channels() != 1 || alpha.ElemSize() != 1 || !alpha.HasPixels() ||
        alpha.Width() != m_width || alpha.Height() != m_height)
        return;
    // The pixels move into a temporary first, because Allocate would free them before they could
    // be copied across. Tag 0 in that call leaves the profile alone.
    CCanvasU8 old;
    old.TakeData(*this);
    if (!Allocate(old.Width(), old.Height(), 4, 0)) {
        TakeData(old);  // keep the picture when the bigger one cannot be had
        return;
    }
    const KSize whole{static_cast<int>(m_width), static_cast<int>(m_height)};
    // Channel c of pixel n moves from byte 3n + c to byte 4n + c of its row: channel 1 of pixel 2
    // goes from 7 to 9. Byte 4n + 3 stays free for the alpha copied last.
    const ChannelCopy<uint8_t> colour = ChannelCopier<uint8_t>(3, 4);
    for (uint32_t c = 0; c < 3; ++c)
        colour(ImageOrigin(old) + c, StepOf(old), m_data + c, StepOf(*this), whole);
    ChannelCopier<uint8_t>(1, 4)(ImageOrigin(alpha), StepOf(alpha), m_data + 3, StepOf(*this), whole);
}

}  // namespace OrvalisSDK
