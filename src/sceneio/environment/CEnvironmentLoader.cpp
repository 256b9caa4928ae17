#include "sceneio/environment/CEnvironmentLoader.h"

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/CFileCollection.h"
#include "core/archive/CTgxEncryptedArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"
#include "core/reporting/CNullProgressReporter.h"
#include "core/reporting/CSubProgressReporter.h"
#include "core/text/Strings.h"
#include "render/frame/CRenderEngine.h"
#include "sceneio/materials/CImageLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <memory>
#include <sstream>

namespace OrvalisSDK {

namespace {

const wchar_t* const kFaceNames[CEnvironmentLoader::kFaces] = {L"xpos", L"xneg", L"ypos",
                                                               L"yneg", L"zpos", L"zneg"};
const wchar_t kSpectrumMember[] = L"spectrum_00.png";
const wchar_t kLightsMember[] = L"PointLightSources.txt";
const wchar_t kBoxSizeMember[] = L"boxSizeMM.txt";
const wchar_t kThumbnailMember[] = L"thumbnail.png";
constexpr int kSteps = 9;
constexpr int kSRGBProfile = 1;
const char* const kWhose = "one environment package";

// The package's text members are plain ASCII: one byte, one character.
std::wstring BytesToWide(const std::vector<unsigned char>& bytes)
{
    return std::wstring(bytes.begin(), bytes.end());
}

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

bool IsLineBreak(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == L'\f';
}

bool IsFieldSeparator(wchar_t c)
{
    return c == L',' || IsSpace(c);
}

// Splits text at every maximal run of white space that holds a line break; the runs go
// with the breaks, so lines keep no white space at a break.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsSpace(text[i])) {
            line += text[i++];
            continue;
        }
        std::size_t end = i;
        bool lineBreak = false;
        for (; end < text.size() && IsSpace(text[end]); ++end)
            lineBreak = lineBreak || IsLineBreak(text[end]);
        if (lineBreak) {
            lines.push_back(line);
            line.clear();
        } else {
            line.append(text, i, end - i);
        }
        i = end;
    }
    lines.push_back(line);
    return lines;
}

bool IsCommentOrBlank(const std::wstring& line)
{
    if (!line.empty() && line[0] == L'#')
        return true;
    for (wchar_t c : line)
        if (!IsSpace(c))
            return false;
    return true;
}

// Fields between runs of commas and white space; a separator at the start gives an empty
// first field, one at the end no further field.
std::vector<std::wstring> SplitFields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::size_t i = 0;
    while (true) {
        std::size_t end = i;
        while (end < line.size() && !IsFieldSeparator(line[end]))
            ++end;
        fields.push_back(line.substr(i, end - i));
        while (end < line.size() && IsFieldSeparator(line[end]))
            ++end;
        if (end == line.size())
            return fields;
        i = end;
    }
}

// As a wide string stream reads it (leading spaces skipped, trailing characters ignored).
bool WideToUnsigned(const std::wstring& text, std::uint32_t& value)
{
    std::wistringstream stream(text);
    stream.imbue(std::locale::classic());
    unsigned int read = 0;
    stream >> read;
    if (stream.fail())
        return false;
    value = read;
    return true;
}

bool ParseLight(const std::wstring& line, CSphericalLightSource& light)
{
    const std::vector<std::wstring> fields = SplitFields(line);
    if (fields.size() != 7)
        return false;
    float values[6];
    for (int i = 0; i < 6; ++i)
        if (!WideToFloat(fields[std::size_t(i)], values[i]))
            return false;
    std::uint32_t index = 0;
    if (!WideToUnsigned(fields[6], index))
        return false;
    light.m_position = CVector3(values[0], values[1], values[2]);
    light.m_direction = CVector3(0, 0, 0);
    light.m_param0 = 0.0f;
    light.m_param1 = values[3];
    // m_colour keeps its opaque RGB black.
    light.m_param2 = values[4];
    light.m_param3 = values[5];
    light.m_paramIndex = index;
    return true;
}

}  // namespace

CEnvironmentLoader::CEnvironmentLoader(const CPtr<ImageLoader>& jpegLoader,
                                       const CPtr<ImageLoader>& pngLoader)
    : m_jpegLoader(jpegLoader), m_pngLoader(pngLoader), m_budget(PackageBudget())
{}

CImageBudget CEnvironmentLoader::PackageBudget()
{
    const CImageLimits limits = CImageLimits::Current();
    return CImageBudget(limits.faceSide, limits.packageBytes, kWhose, "package");
}

CPtr<CCanvasU8> CEnvironmentLoader::DecodeMember(ImageLoader& loader, const std::wstring& name,
                                                 const std::vector<unsigned char>& bytes, std::uint64_t share)
{
    ImageLoader::Failure failure = ImageLoader::Failure::none;
    // The side bound is the cube map's: the package's other images (spectrum, thumbnail) are
    // held to its bytes only.
    CPtr<CCanvasU8> image = m_budget.Decode(loader, bytes, failure, share, share != 0);
    const std::string bound = m_budget.BoundText(failure);
    if (!bound.empty() && m_refusal.empty())
        m_refusal = "its image " + WideToUtf8(name) + " cannot be used: " + bound;
    return image;
}

std::wstring CEnvironmentLoader::FaceMemberName(int face, const std::wstring& prefix,
                                                const std::wstring& extension)
{
    const std::wstring name = std::wstring(kFaceNames[face]) + L"." + extension;
    return prefix.empty() ? name : prefix + L"_" + name;
}

std::wstring CEnvironmentLoader::BlurPrefix(int level)
{
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"cubic_blur_%02d", 2 * level);
    return text;
}

bool CEnvironmentLoader::LoadFromFile(const std::wstring& path, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                                      CRenderEngine* engine, CProgressReporter* reporter)
{
    try {
        CFileCollection collection(CreateEncryptedFileArchive(path, false));
        return Load(collection, faces, boxSize, engine, reporter);
    } catch (...) {
        return false;
    }
}

bool CEnvironmentLoader::LoadFromMemory(std::vector<unsigned char>* bytes, CPtr<CCanvasU8> faces[kFaces],
                                        float* boxSize, CRenderEngine* engine, CProgressReporter* reporter)
{
    if (!bytes)
        return false;
    try {
        CFileCollection collection(CreateEncryptedMemoryArchive(bytes, false));
        return Load(collection, faces, boxSize, engine, reporter);
    } catch (...) {
        return false;
    }
}

bool CEnvironmentLoader::Load(CFileCollection& collection, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                              CRenderEngine* engine, CProgressReporter* reporter)
{
    CPtr<CCanvasU8> ownFaces[kFaces];
    if (!faces)
        faces = ownFaces;
    if (!reporter)
        reporter = &DefaultProgressReporter;
    m_budget = PackageBudget();
    m_facesLeft = kPackageFaces;
    m_refusal.clear();
    reporter->Report(0, kSteps);
    bool result = false;
    try {
        CSubProgressReporter skyReporter(reporter, 0, kSteps, 1, kSteps);
        const bool facesLoaded = LoadCubeFaces(faces, collection, std::wstring(), L"jpg", &skyReporter);
        if (facesLoaded) {
            CPtr<CCanvasU8> irradiance[kFaces];
            CSubProgressReporter irradianceReporter(reporter, 1, kSteps, 1, kSteps);
            result = LoadCubeFaces(irradiance, collection, L"cubic_irradiance", L"jpg", &irradianceReporter);
            if (result && engine)
                engine->SetIrradianceImages(irradiance);
        }
        if (result) {
            // Only the last level decides; an earlier one that fails misses its own images.
            for (int level = 0; level < kBlurLevels; ++level) {
                CPtr<CCanvasU8> blurred[kFaces];
                CSubProgressReporter levelReporter(reporter, level + 2, kSteps, 1, kSteps);
                result = LoadCubeFaces(blurred, collection, BlurPrefix(level), L"jpg", &levelReporter);
                if (result && engine)
                    engine->SetReflectionImages(level, blurred);
            }
        }
        if (result) {
            const CPtr<CCanvasU8> spectrum = LoadPng(collection, kSpectrumMember);
            if (spectrum && engine)
                engine->SetSpectrumImage(0, spectrum);
            reporter->Report(8, kSteps);
            result = false;
            if (spectrum) {
                CSphericalLightSourceList lights;
                result = ReadPointLights(&lights, collection, kLightsMember);
                if (result && engine)
                    engine->SetPointSourceLights(lights);
                reporter->Report(9, kSteps);
            }
        }
        if (!ReadBoxSize(boxSize, collection) && boxSize)
            *boxSize = kDefaultBoxSize;
        if (result) {
            CPtr<CCanvasU8> thumbnail = LoadPng(collection, kThumbnailMember);
            if (!thumbnail && faces[1]) {
                CCanvas* reduced = nullptr;
                faces[1]->ResizeInto(&reduced, kThumbnailSide, kThumbnailSide, CNV_INTERP_LINEAR,
                                     CNV_ASPECT_FIT);
                thumbnail = CPtr<CCanvasU8>::DynamicCast(CPtr<CCanvas>(reduced));
            }
            m_thumbnail = thumbnail;
            result = bool(thumbnail);
        }
    } catch (...) {
        reporter->Abort();
        return false;
    }
    reporter->Finish();
    return result;
}

bool CEnvironmentLoader::LoadCubeFaces(CPtr<CCanvasU8> faces[kFaces], CFileCollection& collection,
                                       const std::wstring& prefix, const std::wstring& extension,
                                       CProgressReporter* reporter)
{
    if (!reporter)
        reporter = &DefaultProgressReporter;
    // Each face of a cube may take an even share of what the package has left for the faces
    // still to come, so a package of large faces is decoded smaller throughout, its cubes alike,
    // rather than its first faces taking everything.
    const std::uint64_t share = std::max<std::uint64_t>(1, m_budget.Left() / std::max(m_facesLeft, kFaces));
    m_facesLeft = std::max(m_facesLeft - kFaces, 0);
    bool ok = true;
    for (int face = 0; face < kFaces; ++face) {
        if (ok) {
            std::vector<unsigned char> bytes;
            CPtr<CCanvasU8> image;
            const std::wstring name = FaceMemberName(face, prefix, extension);
            if (collection.Extract(name, bytes) && m_jpegLoader)
                image = DecodeMember(*m_jpegLoader, name, bytes, share);
            if (image)
                image->SetColourProfile(kSRGBProfile);
            else
                ok = false;
            faces[face] = image;
        }
        reporter->Report(face, kFaces);
    }
    return ok;
}

CPtr<CCanvasU8> CEnvironmentLoader::LoadPng(CFileCollection& collection, const std::wstring& name)
{
    std::vector<unsigned char> bytes;
    if (!m_pngLoader || !collection.Extract(name, bytes))
        return CPtr<CCanvasU8>();
    CPtr<CCanvasU8> image = DecodeMember(*m_pngLoader, name, bytes, 0);
    if (image)
        image->SetColourProfile(kSRGBProfile);
    return image;
}

bool CEnvironmentLoader::ReadBoxSize(float* out, CFileCollection& collection)
{
    if (!out)
        return false;
    *out = 0.0f;
    std::vector<unsigned char> bytes;
    if (!collection.Extract(kBoxSizeMember, bytes))
        return false;
    float size = 0.0f;
    // A size the sky box cannot take (none, infinite, negative) counts as no size at all.
    if (!WideToFloat(BytesToWide(bytes), size) || !std::isfinite(size) || size <= 0.0f)
        return false;
    *out = size;
    return true;
}

bool CEnvironmentLoader::ReadPointLights(CSphericalLightSourceList* list, CFileCollection& collection,
                                         const std::wstring& name)
{
    if (!list)
        return false;
    std::vector<unsigned char> bytes;
    if (!collection.Extract(name, bytes))
        return false;
    return ParsePointLights(BytesToWide(bytes), list);
}

bool CEnvironmentLoader::ParsePointLights(const std::wstring& text, CSphericalLightSourceList* list)
{
    if (!list)
        return false;
    std::vector<std::wstring> lines;
    for (std::wstring& line : SplitLines(text))
        if (!IsCommentOrBlank(line))
            lines.push_back(std::move(line));
    if (lines.size() < 2)
        return false;
    std::uint32_t unused = 0;
    std::uint32_t count = 0;
    if (!WideToUnsigned(lines[0], unused) || !WideToUnsigned(lines[1], count))
        return false;
    // The count comes from the file: lights it promises but does not hold make it a bad file.
    if (count > lines.size() - 2)
        return false;
    CSphericalLightSourceList lights;
    lights.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CSphericalLightSource light;
        if (!ParseLight(lines[2 + i], light))
            return false;
        lights.push_back(light);
    }
    list->insert(list->end(), lights.begin(), lights.end());
    return true;
}

}  // namespace OrvalisSDK
