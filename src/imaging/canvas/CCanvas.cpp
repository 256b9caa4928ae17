/*
 * Implements the parts of a raster canvas that do not depend on the element type: row layout,
 * allocation, paging, the region of interest and aspect fitting. Pixels arrive through
 * AllocatePixelStorage or are handed over by TakeData, then move between m_data and m_packed as
 * Compress and Decompress switch the state. Geometry, m_step and m_dataSize survive that switch,
 * because Decompress needs them to rebuild and check the block. TakeData and DarkenCheckerboard
 * lock the canvas themselves, while Address and ZeroRowPadding do not, so their callers must
 * already hold resident pixels. Operations with no common implementation are fallbacks that report
 * through QUEN_ASSERT.
 */
#include "imaging/canvas/CCanvas.h"

#include "core/colour/Colour.h"
#include "core/memory/CompressedBlock.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasLibrary.h"
#include "imaging/kernels/ImageMemory.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

// Reports a broken condition under the text callers know it by.
namespace OrvalisSDK {

namespace {

// A float size result as an unsigned size, never by an out-of-range conversion.
uint32_t ToSize(float value)
{
    // The negated test also catches NaN, for which every ordered comparison is false, so NaN and
    // negative values both give 0.
    if (!(value >= 0.0f))
        return 0;
    // Double holds 4294967295 exactly, whereas float would round it to 4294967296. What passes
    // this test is in range for the cast, which truncates: 2.7 gives 2.
    if (double(value) >= double(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- CCanvasColour

CCanvasColour::CCanvasColour(const Colour& colour)
    : m_red(colour.Red()), m_green(colour.Green()), m_blue(colour.Blue()), m_alpha(colour.Alpha())
{}

CCanvasColour CCanvasColour::FromBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return CCanvasColour(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}

void CCanvasColour::FromU8Pixel(const uint8_t* bytes, uint32_t n)
{
    float values[4];
    for (uint32_t i = 0; i < 4 && i < n; ++i)
        values[i] = bytes[i] / 255.0f;
    // Entries of values from n upward are uninitialised, so the clamped count has to be passed on:
    // FromF32Pixel reads only below it and fills in the rest. A single byte of 255 gives red 1,
    // green and blue 0, alpha 1.
    FromF32Pixel(values, n < 4 ? n : 4);
}

void CCanvasColour::FromF32Pixel(const float* values, uint32_t n)
{
    float* parts[4] = {&m_red, &m_green, &m_blue, &m_alpha};
    for (uint32_t i = 0; i < 4; ++i)
        *parts[i] = i < n ? values[i] : (i == 3 ? 1.0f : 0.0f);
}

void CCanvasColour::ToU8Pixel(uint8_t* bytes, uint32_t n) const
{
    const float parts[4] = {m_red, m_green, m_blue, m_alpha};
    for (uint32_t i = 0; i < n && i < 4; ++i) {
        // Out-of-range components saturate instead of wrapping (or converting out of range).
        const float value = parts[i] * 255.0f + 0.5f;
        // The 0.5 added above turns truncation into rounding: a component of 0.5 becomes 128.0 and
        // is stored as 128. NaN fails both comparisons and is stored as 0.
        bytes[i] = value >= 255.0f ? 255 : value > 0.0f ? static_cast<uint8_t>(value) : 0;
    }
}

void CCanvasColour::ToF32Pixel(float* values, uint32_t n) const
{
    const float parts[4] = {m_red, m_green, m_blue, m_alpha};
    for (uint32_t i = 0; i < n && i < 4; ++i)
        values[i] = parts[i];
}

// Compares exactly, without a tolerance, so a colour that went through bytes and back may differ
// from its source. A NaN component makes a colour unequal even to itself.
bool CCanvasColour::operator==(const CCanvasColour& other) const
{
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue &&
           m_alpha == other.m_alpha;
}

// ---------------------------------------------------------------- accessor, op

CCanvasDataAccessor::CCanvasDataAccessor(CCanvas* writable, const CCanvas& canvas)
    : m_writable(writable), m_canvas(&canvas), m_lock(const_cast<CCanvas*>(&canvas))
{}

CCanvasDataAccessor::~CCanvasDataAccessor() = default;

// Both overloads do nothing by default, so an operation overrides just the element types it
// supports and leaves pixels of the other type unchanged.
void CCanvasOp::Apply(uint8_t*, uint32_t, uint32_t, uint32_t, float, float) {}
void CCanvasOp::Apply(float*, uint32_t, uint32_t, uint32_t, float, float) {}

// ---------------------------------------------------------------- CCanvas

bool CCanvas::CheckedLayout(uint64_t width, uint64_t height, uint64_t channels, uint64_t elemSize,
                            size_t& step, size_t& bytes)
{
    // Cleared first, so that a refusal and the valid zero-size case both return with 0, 0.
    step = 0;
    bytes = 0;
    if (width > kMaxDimension || height > kMaxDimension || channels > 4 || elemSize > 8)
        return false;
    if (width == 0 || height == 0)
        return true;
    // Each factor is bounded above, so these products cannot wrap in 64 bits.
    const uint64_t row = width * channels * elemSize;
    // Rounds the row up to the next multiple of 32: 10 pixels of 3 bytes take 30 bytes and step
    // 32, while 11 pixels take 33 bytes and step 64.
    const uint64_t rowStep = (row + (kRowAlignment - 1)) / kRowAlignment * kRowAlignment;
    // At the limits a row is 2^23 bytes and the total 2^41, so the total is compared with
    // kMaxBytes in 64 bits before it is narrowed to size_t.
    const uint64_t total = rowStep * height;
    if (total > kMaxBytes)
        return false;
    step = static_cast<size_t>(rowStep);
    bytes = static_cast<size_t>(total);
    return true;
}

CCanvas::CCanvas(uint32_t elemSize) : m_elemSize(elemSize) {}

// Records the geometry only: m_data stays null and m_step 0 until a call such as
// AllocatePixelStorage provides pixels.
CCanvas::CCanvas(uint32_t width, uint32_t height, uint32_t elemSize, uint32_t channels, int tag)
    : m_width(width),
      m_height(height),
      m_elemSize(elemSize),
      m_channels(channels),
      m_roiWidth(width),
      m_roiHeight(height),
      m_colourProfile(tag)
{}

CCanvas::~CCanvas() = default;

void CCanvas::Trace(const char* name, float a, float b, float c) const
{
    CCanvasLibrary* library = CCanvasLibrary::Instance();
    if (!library || !library->TraceEnabled())
        return;
    char address[40];
    std::snprintf(address, sizeof address, "0x%08" PRIXPTR ":", reinterpret_cast<uintptr_t>(this));
    std::ostringstream text;
    text << address << TracePrefix() << name;
    for (float value : {a, b, c}) {
        // The default argument is this same constant, so an exact comparison finds the unused
        // values. A call with just a = 2 ends in the name followed by ", 2".
        if (value != kNoTraceValue)
            text << ", " << value;
    }
    LogTrace(text.str());
}

void CCanvas::SetColourProfile(int tag)
{
    m_colourProfile = tag;
}

int CCanvas::ColourProfile() const
{
    return m_colourProfile;
}

bool CCanvas::CombineChannels(CCanvas*[], uint32_t, const CCanvas*, const CColourProfile*, int)
{
    QUEN_ASSERT(0);
    return false;
}

void CCanvas::ModulatePerlinNoise(float, float, float, float, int, float)
{
    QUEN_ASSERT(0);
}

void CCanvas::SetInterpolation(int code)
{
    m_interpolationSet = true;
    m_interpolation = code;
}

// The old code stays in m_interpolation, but EffectiveInterpolation ignores it while the flag is
// false.
void CCanvas::ClearInterpolation()
{
    m_interpolationSet = false;
}

void CCanvas::Dither(int)
{
    QUEN_ASSERT(0);
}

// Read and write accessors lock the canvas in the same way; only the null m_writable marks this
// one as read access.
CPtr<CCanvasDataAccessor> CCanvas::ReadAccessor() const
{
    return CPtr<CCanvasDataAccessor>(new CCanvasDataAccessor(nullptr, *this));
}

CPtr<CCanvasDataAccessor> CCanvas::WriteAccessor()
{
    return CPtr<CCanvasDataAccessor>(new CCanvasDataAccessor(this, *this));
}

// Element access of a type the class does not hold reports "0" and gives no pointer.
template <typename T>
static T* NoElements()
{
    QUEN_ASSERT(0);
    return nullptr;
}

const uint8_t* CCanvas::PixelU8(uint32_t, uint32_t, uint32_t) const
{
    return NoElements<const uint8_t>();
}
uint8_t* CCanvas::PixelU8(uint32_t, uint32_t, uint32_t)
{
    return NoElements<uint8_t>();
}
const uint8_t* CCanvas::DataU8(uint32_t) const
{
    return NoElements<const uint8_t>();
}
uint8_t* CCanvas::DataU8(uint32_t)
{
    return NoElements<uint8_t>();
}
const int16_t* CCanvas::PixelS16(uint32_t, uint32_t, uint32_t) const
{
    return NoElements<const int16_t>();
}
int16_t* CCanvas::PixelS16(uint32_t, uint32_t, uint32_t)
{
    return NoElements<int16_t>();
}
const int16_t* CCanvas::DataS16(uint32_t) const
{
    return NoElements<const int16_t>();
}
int16_t* CCanvas::DataS16(uint32_t)
{
    return NoElements<int16_t>();
}
const float* CCanvas::PixelF32(uint32_t, uint32_t, uint32_t) const
{
    return NoElements<const float>();
}
float* CCanvas::PixelF32(uint32_t, uint32_t, uint32_t)
{
    return NoElements<float>();
}
const float* CCanvas::DataF32(uint32_t) const
{
    return NoElements<const float>();
}
float* CCanvas::DataF32(uint32_t)
{
    return NoElements<float>();
}

bool CCanvas::ROIIsWholeImage() const
{
    return m_roiX == 0 && m_roiY == 0 && m_roiWidth == m_width && m_roiHeight == m_height;
}

// Leaves m_data, m_dataSize, m_packed, m_kernels and m_ownsData alone. The new step and channels
// may then not describe the pixels still held, so a caller must replace the storage as well, as
// TakeData does.
void CCanvas::CopyGeometry(const CCanvas& other)
{
    if (&other == this)
        return;
    m_width = other.m_width;
    m_height = other.m_height;
    m_elemSize = other.m_elemSize;
    m_channels = other.m_channels;
    m_step = other.m_step;
    m_roiX = other.m_roiX;
    m_roiY = other.m_roiY;
    m_roiWidth = other.m_roiWidth;
    m_roiHeight = other.m_roiHeight;
    m_physWidthMm = other.m_physWidthMm;
    m_physHeightMm = other.m_physHeightMm;
    m_colourProfile = other.m_colourProfile;
    m_interpolationSet = other.m_interpolationSet;
    m_interpolation = other.m_interpolation;
}

void CCanvas::SetROIOrigin(int32_t x, int32_t y)
{
    SetROI(x, y, m_roiWidth, m_roiHeight);
}

// The sums are made in 64 bits, so a large x plus a large width cannot wrap back into range. In an
// image 100 wide, x 90 with width 10 is accepted and width 11 is refused, which keeps the previous
// ROI.
void CCanvas::SetROI(int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    // Kernels trust the ROI to address pixel memory, so one that leaves the image is
    // refused here rather than trusted.
    const bool inside = x >= 0 && y >= 0 && int64_t(x) + width <= int64_t(m_width) &&
                        int64_t(y) + height <= int64_t(m_height);
    if (!QUEN_ASSERT(inside))
        return;
    m_roiX = x;
    m_roiY = y;
    m_roiWidth = width;
    m_roiHeight = height;
}

void CCanvas::SetPhysicalSize(float widthMm, float heightMm)
{
    m_physWidthMm = widthMm;
    m_physHeightMm = heightMm;
}

// A width of 600 pixels over 50 mm gives 12. With the default physical size of 1 mm the results
// equal the pixel counts.
void CCanvas::PixelsPerMm(float& x, float& y) const
{
    x = m_width / m_physWidthMm;
    y = m_height / m_physHeightMm;
}

// A code set with SetInterpolation overrides whatever the single call requests, until
// ClearInterpolation.
int CCanvas::EffectiveInterpolation(const int& requested) const
{
    return m_interpolationSet ? m_interpolation : requested;
}

void CCanvas::FitAspect(uint32_t w0, uint32_t h0, uint32_t* width, uint32_t* height, int mode)
{
    if (!width || !height)
        return;
    // Width over height, so 400 x 200 gives 2. A source of height 0 counts as square, which avoids
    // the division by zero.
    const float x = h0 == 0 ? 1.0f : float(w0) / float(h0);
    // A source of width 0 has no aspect to keep; dividing by it would give no size at all.
    if (x == 0.0f && mode >= CNV_ASPECT_FIT && mode <= CNV_ASPECT_WIDTH_FROM_HEIGHT)
        return;
    switch (mode) {
    // Shrinks one side so that the result stays within the given box. With x = 2, a 500 x 100 box
    // gives c = 200 and becomes 200 x 100; a 300 x 300 box gives c = 600, too wide, so the height
    // drops to 150.
    case CNV_ASPECT_FIT: {
        const uint32_t c = ToSize(float(*height) * x + 0.5f);
        if (*width >= c)
            *width = c;
        else
            *height = ToSize(float(*width) / x + 0.5f);
        break;
    }
    case CNV_ASPECT_HEIGHT_FROM_WIDTH: *height = ToSize(float(*width) / x + 0.5f); break;
    case CNV_ASPECT_WIDTH_FROM_HEIGHT: *width = ToSize(float(*height) * x + 0.5f); break;
    default: break;
    }
}

void CCanvas::FreePixels(uint8_t* data)
{
    Kernels::FreeImage(data);
}

// ---------------------------------------------------------------- storage

bool CCanvas::AllocatePixelStorage(uint32_t width, uint32_t height, uint32_t channels, const void* kernels)
{
    size_t step = 0;
    size_t bytes = 0;
    // A null kernel row stands for a refused channel count, which is why the text names the
    // channel range. The size check below is skipped in that case.
    const bool channelsOk = QUEN_CHECK(kernels != nullptr, "channels >= 1 && channels <= 4");
    const bool sizeOk =
        channelsOk && QUEN_CHECK(CheckedLayout(width, height, channels, m_elemSize, step, bytes),
                                 "canvas size within limits");
    int allocatedStep = 0;
    uint8_t* data = nullptr;
    if (sizeOk && bytes != 0) {
        data = static_cast<uint8_t*>(Kernels::AllocateImage(static_cast<int>(width), static_cast<int>(height),
                                                            static_cast<int>(channels),
                                                            static_cast<int>(m_elemSize), &allocatedStep));
        // The allocator's row rule is ours; anything else would break every address.
        if (data && size_t(allocatedStep) != step) {
            Kernels::FreeImage(data);
            data = nullptr;
        }
    }
    m_data = data;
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
    m_kernels = kernels;
    m_ownsData = true;
    SetState(data ? kResident : kNoData);
    // A zero-size request also gets here: 0 x 50 keeps its geometry and passes the size check, yet
    // the answer is false because there are no pixels.
    return data != nullptr;
}

// Drops m_data without freeing it, so owned pixels must be freed beforehand. Element size,
// physical size, colour profile and interpolation are kept.
void CCanvas::MakeEmpty()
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

void CCanvas::ReleaseStorageForDestruction()
{
    if (m_ownsData)
        FreePixels(m_data);
    m_data = nullptr;
    m_packed.clear();
}

void CCanvas::ZeroRowPadding()
{
    const size_t used = size_t(m_width) * m_channels * m_elemSize;
    // Also protects the subtraction below from wrapping when a row has no padding. For 30 used
    // bytes in a step of 32, two bytes per row are cleared.
    if (!m_data || used >= m_step)
        return;
    for (uint32_t y = 0; y < m_height; ++y)
        std::memset(m_data + y * m_step + used, 0, m_step - used);
}

bool CCanvas::Compress()
{
    // Nothing to pack counts as success: the canvas is already packed, has no pixels, or does not
    // own its memory and so may not free it.
    if (State() != kResident || !m_data || !m_ownsData)
        return true;
    try {
        CompressBlock(m_data, m_dataSize, m_packed);
    } catch (...) {
        // An exception is turned into an empty block, so the test below reports failure while the
        // raw pixels and the state are still untouched.
        m_packed.clear();
    }
    if (m_packed.empty())
        return false;
    FreePixels(m_data);
    m_data = nullptr;
    SetState(kCompressed);
    return true;
}

bool CCanvas::Decompress()
{
    if (State() == kResident || State() == kNoData)
        return true;
    std::vector<unsigned char> unpacked;
    try {
        DecompressBlock(m_packed, unpacked, m_dataSize);
    } catch (...) {
        return false;  // a damaged block leaves the canvas paged out
    }
    // The copy below reads exactly m_dataSize bytes, so a block that unpacks to another length
    // must be rejected first.
    if (unpacked.empty() || unpacked.size() != m_dataSize || !m_kernels)
        return false;
    int newStep = 0;
    void* data = Kernels::AllocateImage(static_cast<int>(m_width), static_cast<int>(m_height),
                                        static_cast<int>(m_channels), static_cast<int>(m_elemSize), &newStep);
    if (!QUEN_CHECK(data != nullptr, "m_data != NULL"))
        return false;
    if (!QUEN_CHECK(size_t(newStep) == m_step, "newStep == m_step")) {
        Kernels::FreeImage(data);
        return false;
    }
    std::memcpy(data, unpacked.data(), m_dataSize);
    // Members change only after each check has passed, so an earlier failure leaves the packed
    // block in place and a later call can try again.
    m_data = static_cast<uint8_t*>(data);
    m_packed.clear();
    // clear keeps the vector's capacity; without this request the packed buffer could stay
    // allocated beside the raw pixels.
    m_packed.shrink_to_fit();
    SetState(kResident);
    return true;
}

// Bytes held at present, the packed size while paged out. DataSize keeps reporting the unpacked
// size in that state.
size_t CCanvas::MemorySize()
{
    return State() != kResident ? m_packed.size() : m_dataSize;
}

size_t CCanvas::DataSize()
{
    return m_dataSize;
}

// Counts pixels without row padding, plus a fixed 40, so it can be below m_dataSize: 10 x 100 with
// 3 one-byte channels gives 3040 against 3200.
size_t CCanvas::AllocationSize()
{
    return size_t(m_width) * m_height * m_channels * m_elemSize + 40;
}

// Geometry and m_dataSize stay as they were, so HasPixels, not the size, tells that the pixels are
// gone.
void CCanvas::FreeData()
{
    CDataProxyLocker lock(this);
    if (m_ownsData)
        FreePixels(m_data);
    m_data = nullptr;
    SetState(kNoData);
}

void CCanvas::TakeData(CCanvas& other)
{
    if (&other == this)
        return;
    CDataProxyLocker lock({this, &other});
    // Tested before anything changes, so a refusal leaves both canvases intact.
    if (!QUEN_ASSERT(m_elemSize == other.m_elemSize))
        return;
    // CopyGeometry overwrites the physical size too, so it is saved here and put back afterwards.
    const float physWidth = m_physWidthMm;
    const float physHeight = m_physHeightMm;
    CopyGeometry(other);
    m_physWidthMm = physWidth;
    m_physHeightMm = physHeight;
    if (m_ownsData)
        FreePixels(m_data);
    m_data = other.m_data;
    m_dataSize = other.m_dataSize;
    m_kernels = other.m_kernels;
    m_ownsData = true;
    m_packed.clear();
    // The donor keeps no pointer it could still read through or free.
    other.m_ownsData = false;
    other.m_data = nullptr;
    other.m_dataSize = 0;
    other.SetState(kNoData);
    if (!m_data)
        SetState(kNoData);
}

void CCanvas::DarkenCheckerboard(float factor, uint32_t cellSize)
{
    if (cellSize == 0)
        return;
    CDataProxyLocker lock(this);
    if (!m_data)
        return;
    // Leaves a fourth channel unscaled; with one or two channels all of them are scaled.
    const uint32_t colourChannels = m_channels < 3 ? m_channels : 3;
    for (uint32_t y = 0; y < m_height; ++y) {
        uint8_t* row = m_data + y * m_step;
        for (uint32_t x = 0; x < m_width; ++x) {
            // With cells of 8, pixel (0, 0) sums to 0 and (8, 8) to 2, so both are skipped, while
            // (8, 0) sums to 1 and is darkened.
            if (((x / cellSize + y / cellSize) & 1u) == 0)
                continue;
            for (uint32_t c = 0; c < colourChannels; ++c) {
                // Byte offset within the row: x = 5, c = 1 with 3 float channels gives (15 + 1) *
                // 4 = 64.
                const size_t at = (size_t(x) * m_channels + c) * m_elemSize;
                if (m_elemSize == 1) {
                    // A factor above 1 saturates rather than wrapping round to dark values.
                    const float value = row[at] * factor;
                    row[at] = value >= 255.0f ? 255 : value > 0.0f ? static_cast<uint8_t>(value) : 0;
                } else if (m_elemSize == 4) {
                    // Goes through memcpy because the row is a byte pointer, and reading it
                    // through a float pointer would break the aliasing rules. Float results are
                    // not clamped.
                    float value;
                    std::memcpy(&value, row + at, sizeof value);
                    value *= factor;
                    std::memcpy(row + at, &value, sizeof value);
                }
            }
        }
    }
}

// Compares ROI sizes only, not channels or element size. A packed canvas has a null m_data and
// fails, so other must be resident before the call.
bool CCanvas::Covers(const CCanvas& other) const
{
    return other.m_data != nullptr && other.m_roiWidth >= m_roiWidth && other.m_roiHeight >= m_roiHeight;
}

// Coordinates are relative to the ROI and are not range-checked, so callers must stay inside it.
// With 3 one-byte channels, step 64 and the ROI at (2, 1), pixel (4, 0) channel 1 lies at (6 * 3 +
// 1) + 64 = 83.
uint8_t* CCanvas::Address(uint32_t x, uint32_t y, uint32_t channel) const
{
    if (!m_data)
        return nullptr;
    return m_data + ((size_t(x) + size_t(m_roiX)) * m_channels + channel) * m_elemSize +
           (size_t(y) + size_t(m_roiY)) * m_step;
}

}  // namespace OrvalisSDK
