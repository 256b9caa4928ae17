#include "imaging/colour/EmbeddedCMYKProfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace OrvalisSDK {

namespace {

// ---------------------------------------------------------------- the print model
//
// Each ink absorbs part of the light in three bands (the linear sRGB primaries); printed
// inks multiply, the paper is a perfect white, and a small surface reflection keeps the
// deepest black above zero. Coverage grows by a mid-tone dot gain before it absorbs.

using Lab = std::array<double, 3>;
using Cmyk = std::array<double, 4>;

// Linear band reflectances of full coverage of cyan, magenta, yellow and black.
constexpr double kInkReflectance[4][3] = {
    {0.02, 0.33, 0.72},
    {0.72, 0.02, 0.22},
    {0.88, 0.78, 0.02},
    {0.02, 0.02, 0.02},
};
constexpr double kDotGain = 0.5;  // coverage 0.5 prints as 0.625
constexpr double kSurfaceReflection = 0.005;

// Linear sRGB to XYZ, adapted to D50 (Bradford); the rows sum to the D50 white.
constexpr double kRgbToXyzD50[3][3] = {
    {0.4360747, 0.3850649, 0.1430804},
    {0.2225045, 0.7168786, 0.0606169},
    {0.0139322, 0.0971045, 0.7141733},
};

constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

double LabF(double t)
{
    return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
}

double LabFSlope(double t)
{
    if (t > kLabEpsilon) {
        const double root = std::cbrt(t);
        return 1.0 / (3.0 * root * root);
    }
    return kLabKappa / 116.0;
}

// The Lab colour of a print and, when jacobian is given, its derivatives by each ink.
Lab CmykToLab(const Cmyk& ink, double (*jacobian)[4] = nullptr)
{
    double factor[4][3];
    double areaSlope[4];
    double reflectance[3] = {1.0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        const double c = std::clamp(ink[i], 0.0, 1.0);
        const double area = c + kDotGain * c * (1.0 - c);
        areaSlope[i] = 1.0 + kDotGain * (1.0 - 2.0 * c);
        for (int band = 0; band < 3; ++band) {
            factor[i][band] = 1.0 - area * (1.0 - kInkReflectance[i][band]);
            reflectance[band] *= factor[i][band];
        }
    }
    double xyz[3];
    double white[3];
    for (int row = 0; row < 3; ++row) {
        double sum = 0.0;
        white[row] = 0.0;
        for (int band = 0; band < 3; ++band) {
            const double r = kSurfaceReflection + (1.0 - kSurfaceReflection) * reflectance[band];
            sum += kRgbToXyzD50[row][band] * r;
            white[row] += kRgbToXyzD50[row][band];
        }
        // Relative to the paper, so blank paper is exactly L 100, a 0, b 0.
        xyz[row] = sum / white[row];
    }
    const double fx = LabF(xyz[0]);
    const double fy = LabF(xyz[1]);
    const double fz = LabF(xyz[2]);
    if (jacobian) {
        const double slope[3] = {LabFSlope(xyz[0]), LabFSlope(xyz[1]), LabFSlope(xyz[2])};
        for (int i = 0; i < 4; ++i) {
            double dXyz[3];
            for (int row = 0; row < 3; ++row) {
                double sum = 0.0;
                for (int band = 0; band < 3; ++band) {
                    const double dReflectance = reflectance[band] / factor[i][band] *
                                                -(1.0 - kInkReflectance[i][band]) * areaSlope[i];
                    sum += kRgbToXyzD50[row][band] * (1.0 - kSurfaceReflection) * dReflectance;
                }
                dXyz[row] = sum / white[row];
            }
            const double dfx = slope[0] * dXyz[0];
            const double dfy = slope[1] * dXyz[1];
            const double dfz = slope[2] * dXyz[2];
            jacobian[0][i] = 116.0 * dfy;
            jacobian[1][i] = 500.0 * (dfx - dfy);
            jacobian[2][i] = 200.0 * (dfy - dfz);
        }
    }
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The share of black a colour should carry: none in light or colourful tones, rising to
// most of the darkness of deep neutrals.
double BlackTarget(const Lab& lab)
{
    const double darkness = std::clamp((1.0 - lab[0] / 100.0 - 0.25) / 0.75, 0.0, 1.0);
    const double neutrality = std::max(0.0, 1.0 - std::hypot(lab[1], lab[2]) / 40.0);
    return darkness * neutrality;
}

constexpr double kBlackWeight = 4.0;  // squared Lab error that a black share off by 0.5 costs

double Cost(const Cmyk& ink, const Lab& target, double black)
{
    const Lab lab = CmykToLab(ink);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += (lab[i] - target[i]) * (lab[i] - target[i]);
    return sum + kBlackWeight * (ink[3] - black) * (ink[3] - black);
}

// Solves a 4x4 system by elimination with partial pivoting; false when singular.
bool Solve4(double a[4][4], double b[4], double x[4])
{
    int order[4] = {0, 1, 2, 3};
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row) {
            if (std::fabs(a[order[row]][col]) > std::fabs(a[order[pivot]][col]))
                pivot = row;
        }
        std::swap(order[col], order[pivot]);
        const double p = a[order[col]][col];
        if (std::fabs(p) < 1e-14)
            return false;
        for (int row = col + 1; row < 4; ++row) {
            const double f = a[order[row]][col] / p;
            for (int k = col; k < 4; ++k)
                a[order[row]][k] -= f * a[order[col]][k];
            b[order[row]] -= f * b[order[col]];
        }
    }
    for (int col = 3; col >= 0; --col) {
        double sum = b[order[col]];
        for (int k = col + 1; k < 4; ++k)
            sum -= a[order[col]][k] * x[k];
        x[col] = sum / a[order[col]][col];
    }
    return true;
}

// The inks whose print comes nearest the target colour (least squares in Lab, with the
// black share pulled towards BlackTarget), by damped Gauss-Newton steps kept inside the
// unit box: an ink held at a bound that the step would push past it stays out of the
// step. start is where the search begins.
Cmyk LabToCmyk(const Lab& target, const Cmyk& start)
{
    const double black = BlackTarget(target);
    const double blackRoot = std::sqrt(kBlackWeight);
    Cmyk x = start;
    double cost = Cost(x, target, black);
    double damping = 1e-3;
    for (int iteration = 0; iteration < 60; ++iteration) {
        double jacobian[4][4] = {};
        const Lab lab = CmykToLab(x, jacobian);
        jacobian[3][3] = blackRoot;
        const double residual[4] = {lab[0] - target[0], lab[1] - target[1], lab[2] - target[2],
                                    blackRoot * (x[3] - black)};
        double normal[4][4];
        double descent[4];
        for (int r = 0; r < 4; ++r) {
            descent[r] = 0.0;
            for (int i = 0; i < 4; ++i)
                descent[r] -= jacobian[i][r] * residual[i];
            for (int c = 0; c < 4; ++c) {
                double sum = 0.0;
                for (int i = 0; i < 4; ++i)
                    sum += jacobian[i][r] * jacobian[i][c];
                normal[r][c] = sum;
            }
            normal[r][r] += damping * (normal[r][r] + 1e-9);
        }
        bool moving = false;
        for (int k = 0; k < 4; ++k) {
            const bool held = (x[k] <= 0.0 && descent[k] <= 0.0) || (x[k] >= 1.0 && descent[k] >= 0.0);
            if (held) {
                for (int c = 0; c < 4; ++c)
                    normal[k][c] = normal[c][k] = 0.0;
                normal[k][k] = 1.0;
                descent[k] = 0.0;
            } else {
                moving = true;
            }
        }
        double step[4];
        if (!moving || !Solve4(normal, descent, step))
            break;
        Cmyk next;
        for (int k = 0; k < 4; ++k)
            next[k] = std::clamp(x[k] + step[k], 0.0, 1.0);
        const double nextCost = Cost(next, target, black);
        if (nextCost < cost) {
            const double gain = cost - nextCost;
            x = next;
            cost = nextCost;
            damping = std::max(damping * 0.3, 1e-9);
            if (gain < 1e-6)
                break;
        } else {
            damping *= 10.0;
            if (damping > 1e8)
                break;
        }
    }
    return x;
}

// ---------------------------------------------------------------- ICC encoding

// Legacy 16-bit Lab of lut16 tables: L 0..100 as 0..0xFF00, a and b -128..+127.996 as
// 0..0xFFFF with 0x8000 for 0.
std::uint16_t EncodeL(double l)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(l * 652.8), 0L, 65535L));
}

std::uint16_t EncodeAB(double v)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround((v + 128.0) * 256.0), 0L, 65535L));
}

std::uint16_t EncodeUnit(double v)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(v * 65535.0), 0L, 65535L));
}

class IccWriter {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U16(std::uint16_t v)
    {
        U8(std::uint8_t(v >> 8));
        U8(std::uint8_t(v));
    }
    void U32(std::uint32_t v)
    {
        U16(std::uint16_t(v >> 16));
        U16(std::uint16_t(v));
    }
    void S15Fixed16(double v)
    {
        U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0))));
    }
    void Signature(const char* s) { U32(SignatureValue(s)); }
    void Text(const std::string& s, bool terminate)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        if (terminate)
            U8(0);
    }
    void Zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void Align4() { Zeros((4 - m_bytes.size() % 4) % 4); }
    std::size_t Size() const { return m_bytes.size(); }
    void Patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = std::uint8_t(v >> (24 - 8 * i));
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

    static std::uint32_t SignatureValue(const char* s)
    {
        return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
               (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

const char kDescription[] = "Basic CMYK";
const char kCopyright[] = "No copyright, use freely";
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

// One tag's data, written at the writer's end; returns its offset and size.
struct TagSpan {
    std::uint32_t offset;
    std::uint32_t size;
};

template <class Body>
TagSpan WriteTag(IccWriter& out, Body body)
{
    out.Align4();
    const std::size_t start = out.Size();
    body(out);
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(out.Size() - start)};
}

void TextDescription(IccWriter& out)
{
    out.Signature("desc");
    out.U32(0);
    out.U32(sizeof kDescription);  // ASCII count with its terminator
    out.Text(kDescription, true);
    out.U32(0);     // Unicode language
    out.U32(0);     // Unicode count
    out.U16(0);     // ScriptCode code
    out.U8(0);      // ScriptCode count
    out.Zeros(67);  // ScriptCode text
}

void LocalisedDescription(IccWriter& out)
{
    const std::string text = kDescription;
    out.Signature("mluc");
    out.U32(0);
    out.U32(1);   // records
    out.U32(12);  // record size
    out.U16(('e' << 8) | 'n');
    out.U16(('U' << 8) | 'S');
    out.U32(static_cast<std::uint32_t>(text.size() * 2));
    out.U32(28);  // the string follows the single record
    for (char c : text)
        out.U16(static_cast<std::uint16_t>(c));
}

// A lut16 tag: identity matrix, two-entry identity curves, the grid in order (first input
// slowest), values from sample(node coordinates, outputs).
template <class Sample>
void Lut16(IccWriter& out, int inputs, int outputs, int grid, Sample sample)
{
    out.Signature("mft2");
    out.U32(0);
    out.U8(std::uint8_t(inputs));
    out.U8(std::uint8_t(outputs));
    out.U8(std::uint8_t(grid));
    out.U8(0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.S15Fixed16(r == c ? 1.0 : 0.0);
    out.U16(2);
    out.U16(2);
    for (int i = 0; i < inputs; ++i) {
        out.U16(0);
        out.U16(0xFFFF);
    }
    int nodes = 1;
    for (int i = 0; i < inputs; ++i)
        nodes *= grid;
    std::vector<int> index(inputs, 0);
    std::vector<std::uint16_t> values(outputs);
    for (int n = 0; n < nodes; ++n) {
        int rest = n;
        for (int i = inputs - 1; i >= 0; --i) {
            index[i] = rest % grid;
            rest /= grid;
        }
        sample(index, values);
        for (std::uint16_t v : values)
            out.U16(v);
    }
    for (int o = 0; o < outputs; ++o) {
        out.U16(0);
        out.U16(0xFFFF);
    }
}

constexpr int kDeviceGrid = 9;       // CMYK to Lab
constexpr int kConnectionGrid = 17;  // Lab to CMYK and gamut

// The Lab colour of a node of the Lab grid, decoded from its legacy 16-bit position.
Lab GridLab(const std::vector<int>& index)
{
    const double step = 65535.0 / (kConnectionGrid - 1);
    return {index[0] * step * 100.0 / 65280.0, index[1] * step / 256.0 - 128.0,
            index[2] * step / 256.0 - 128.0};
}

}  // namespace

std::vector<std::uint8_t> BuildEmbeddedCMYKProfile()
{
    // The inverse tables: one search per Lab node, each starting from its neighbour's result.
    const int connectionNodes = kConnectionGrid * kConnectionGrid * kConnectionGrid;
    std::vector<Cmyk> inks(connectionNodes);
    std::vector<bool> outOfGamut(connectionNodes);
    Cmyk start = {0.0, 0.0, 0.0, 0.0};
    for (int n = 0; n < connectionNodes; ++n) {
        const std::vector<int> index = {n / (kConnectionGrid * kConnectionGrid),
                                        (n / kConnectionGrid) % kConnectionGrid, n % kConnectionGrid};
        const Lab target = GridLab(index);
        inks[n] = LabToCmyk(target, start);
        start = inks[n];
        const Lab printed = CmykToLab(inks[n]);
        const double error = std::sqrt((printed[0] - target[0]) * (printed[0] - target[0]) +
                                       (printed[1] - target[1]) * (printed[1] - target[1]) +
                                       (printed[2] - target[2]) * (printed[2] - target[2]));
        outOfGamut[n] = error > 3.0;
    }
    auto nodeOf = [](const std::vector<int>& index) {
        return (index[0] * kConnectionGrid + index[1]) * kConnectionGrid + index[2];
    };

    IccWriter out;
    // Header; the size is patched in at the end. Fixed creation date, no creator, no ID.
    out.U32(0);
    out.U32(0);           // preferred CMM
    out.U32(0x02200000);  // version 2.2
    out.Signature("prtr");
    out.Signature("CMYK");
    out.Signature("Lab ");
    for (std::uint16_t v : {2010, 1, 1, 0, 0, 0})
        out.U16(v);
    out.Signature("acsp");
    out.U32(0);    // platform
    out.U32(0);    // flags
    out.U32(0);    // manufacturer
    out.U32(0);    // model
    out.Zeros(8);  // attributes: reflective, glossy
    out.U32(0);    // rendering intent: perceptual
    for (double v : kD50)
        out.S15Fixed16(v);
    out.U32(0);     // creator
    out.Zeros(44);  // profile ID and reserved bytes

    const char* const order[] = {"desc", "cprt", "wtpt", "A2B0", "A2B1", "A2B2",
                                 "B2A0", "B2A1", "B2A2", "gamt", "dscm"};
    constexpr int kTags = sizeof order / sizeof order[0];
    out.U32(kTags);
    const std::size_t table = out.Size();
    out.Zeros(kTags * 12);

    const TagSpan desc = WriteTag(out, TextDescription);
    const TagSpan cprt = WriteTag(out, [](IccWriter& w) {
        w.Signature("text");
        w.U32(0);
        w.Text(kCopyright, true);
    });
    const TagSpan wtpt = WriteTag(out, [](IccWriter& w) {
        w.Signature("XYZ ");
        w.U32(0);
        for (double v : kD50)
            w.S15Fixed16(v);
    });
    const TagSpan a2b = WriteTag(out, [](IccWriter& w) {
        Lut16(w, 4, 3, kDeviceGrid, [](const std::vector<int>& index, std::vector<std::uint16_t>& values) {
            Cmyk ink;
            for (int i = 0; i < 4; ++i)
                ink[i] = double(index[i]) / (kDeviceGrid - 1);
            const Lab lab = CmykToLab(ink);
            values[0] = EncodeL(lab[0]);
            values[1] = EncodeAB(lab[1]);
            values[2] = EncodeAB(lab[2]);
        });
    });
    const TagSpan b2a = WriteTag(out, [&](IccWriter& w) {
        Lut16(w, 3, 4, kConnectionGrid,
              [&](const std::vector<int>& index, std::vector<std::uint16_t>& values) {
                  const Cmyk& ink = inks[nodeOf(index)];
                  for (int i = 0; i < 4; ++i)
                      values[i] = EncodeUnit(ink[i]);
              });
    });
    const TagSpan gamt = WriteTag(out, [&](IccWriter& w) {
        Lut16(w, 3, 1, kConnectionGrid,
              [&](const std::vector<int>& index, std::vector<std::uint16_t>& values) {
                  values[0] = outOfGamut[nodeOf(index)] ? 0xFFFF : 0;
              });
    });
    const TagSpan dscm = WriteTag(out, LocalisedDescription);
    out.Align4();

    const TagSpan spans[kTags] = {desc, cprt, wtpt, a2b, a2b, a2b, b2a, b2a, b2a, gamt, dscm};
    for (int i = 0; i < kTags; ++i) {
        out.Patch32(table + 12 * i, IccWriter::SignatureValue(order[i]));
        out.Patch32(table + 12 * i + 4, spans[i].offset);
        out.Patch32(table + 12 * i + 8, spans[i].size);
    }
    out.Patch32(0, static_cast<std::uint32_t>(out.Size()));
    return out.Take();
}

std::vector<std::uint8_t> CopyEmbeddedCMYKProfile()
{
    static const std::vector<std::uint8_t> profile = BuildEmbeddedCMYKProfile();
    return profile;
}

}  // namespace OrvalisSDK
