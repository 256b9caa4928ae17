/*
 * Loads an environment package: an enciphered archive holding sky, irradiance and blurred
 * reflection cubes, a spectrum image, point lights, a box size and a thumbnail. Both entry points
 * open an archive and pass through LoadFromArchive to Load, which reads the members in a fixed
 * order and hands finished sets to the engine, if there is one. The images of one load share
 * m_budget, and m_facesLeft splits it among the cubes. A failing step leaves its text in
 * m_stepFailure; Load moves it to m_reason only when it fails the load, while an unreadable member
 * is thrown past the steps.
 */
#include "sceneio/environment/CEnvironmentLoader.h"

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/CFileCollection.h"
#include "core/archive/CTgxEncryptedArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"
#include "core/memory/CLoadAllowance.h"
#include "core/reporting/CNullProgressReporter.h"
#include "core/reporting/CSubProgressReporter.h"
#include "core/text/Strings.h"
#include "render/frame/CRenderEngine.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/CImageLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <memory>
#include <new>
#include <sstream>

namespace OrvalisSDK {

namespace {

// The position is the face index used throughout: Load takes faces[1], "xneg", as the source of a
// substitute thumbnail.
const wchar_t* const kFaceNames[CEnvironmentLoader::kFaces] = {L"xpos", L"xneg", L"ypos",
                                                               L"yneg", L"zpos", L"zneg"};
const wchar_t kSpectrumMember[] = L"spectrum_00.png";
const wchar_t kLightsMember[] = L"PointLightSources.txt";
const wchar_t kBoxSizeMember[] = L"boxSizeMM.txt";
const wchar_t kThumbnailMember[] = L"thumbnail.png";
constexpr int kSteps = 9;
constexpr int kSRGBProfile = 1;
const char* const kWhose = "one environment package";
const char kNotAPackage[] = "the file is not an environment package enciphered with the engine's archive key";
const char kNewerPackage[] = "the package is of a newer version than the engine reads";

// Thrown once the reason is kept: a member that cannot be read at all fails the whole load.
struct MemberUnreadable {};

// The package's text members are plain ASCII: one byte, one character. They are read only up
// to this size, far beyond a real package's few lines, and parsed as they are; only a field is
// ever widened.
constexpr std::uint32_t kMaxTextBytes = std::uint32_t(1) << 20;
// Wording of kMaxTextBytes for the failure text; change both together.
const char kMaxTextSize[] = "1 MB";

std::wstring Widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A fixed set instead of std::isspace: the locale has no say, and a char with a negative value
// needs no cast.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

bool IsFieldSeparator(char c)
{
    return c == ',' || IsSpace(c);
}

// Splits text at every maximal run of white space that holds a line break; the runs go
// with the breaks, so lines keep no white space at a break.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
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
        // For "a \r\n  b" the run holds a break and goes as a whole, giving "a" and "b"; in "1  2"
        // it holds none and is copied as it is.
        if (lineBreak) {
            lines.push_back(line);
            line.clear();
        } else {
            line.append(text, i, end - i);
        }
        i = end;
    }
    // The last line is added even when empty, so a text ending in a break yields an empty line,
    // which IsCommentOrBlank later drops.
    lines.push_back(line);
    return lines;
}

// The # must be the first character; indentation after a line break is already gone once
// SplitLines is done.
bool IsCommentOrBlank(const std::string& line)
{
    if (!line.empty() && line[0] == '#')
        return true;
    for (char c : line)
        if (!IsSpace(c))
            return false;
    return true;
}

// Fields between runs of commas and white space; a separator at the start gives an empty
// first field, one at the end no further field.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        std::size_t end = i;
        while (end < line.size() && !IsFieldSeparator(line[end]))
            ++end;
        fields.push_back(line.substr(i, end - i));
        while (end < line.size() && IsFieldSeparator(line[end]))
            ++end;
        // The separators were skipped before this test, so "1," gives one field. "1, 2,,3" gives
        // three, and an empty line gives one empty field.
        if (end == line.size())
            return fields;
        i = end;
    }
}

// As a wide string stream reads it (leading spaces skipped, trailing characters ignored).
bool TextToUnsigned(const std::string& text, std::uint32_t& value)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    unsigned int read = 0;
    stream >> read;
    // Digits followed by other text still count: "12abc" reads as 12. On failure value keeps what
    // it had.
    if (stream.fail())
        return false;
    value = read;
    return true;
}

bool ParseLight(const std::string& line, CSphericalLightSource& light)
{
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != 7)
        return false;
    float values[6];
    for (int i = 0; i < 6; ++i)
        if (!WideToFloat(Widened(fields[std::size_t(i)]), values[i]))
            return false;
    std::uint32_t index = 0;
    if (!TextToUnsigned(fields[6], index))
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

// Load takes a fresh budget each time, so what one package spent is not charged to the next.
CImageBudget CEnvironmentLoader::PackageBudget()
{
    const CImageLimits limits = CImageLimits::Current();
    return CImageBudget(limits.faceSide, limits.packageBytes, kWhose, "package");
}

// The first reason wins, so a failure that follows from an earlier one cannot hide its cause.
void CEnvironmentLoader::Fail(const std::string& reason)
{
    if (m_reason.empty())
        m_reason = reason;
}

// Has three outcomes: true with the bytes, false for a member the callers report as missing or do
// without, and a throw once the reason is kept, which ends the whole load. A maxBytes of 0 sets no
// bound; otherwise a member of exactly that size still passes.
bool CEnvironmentLoader::ExtractMember(CFileCollection& collection, const std::wstring& name,
                                       std::vector<unsigned char>& bytes, std::uint32_t maxBytes)
{
    const std::string member = "the member " + WideToUtf8(name);
    if (maxBytes != 0) {
        // The directory gives the member's length before anything is inflated for it.
        const std::vector<CFileCollectionEntry>& entries = collection.Entries();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&name](const CFileCollectionEntry& e) { return e.name == name; });
        if (entry != entries.end() && entry->size > maxBytes) {
            Fail(member + " is larger than " + kMaxTextSize);
            throw MemberUnreadable();
        }
    }
    try {
        return collection.Extract(name, bytes);
    } catch (const std::bad_alloc&) {
        // Turned into MemberUnreadable as well, because Load answers a bad_alloc by clearing the
        // reason, and the member's name would be lost.
        Fail(member + " cannot be read: there is not enough memory to unpack it");
    } catch (...) {
        // An extraction stopped by the load's allowance is told apart from damage by asking the
        // allowance itself.
        const CLoadAllowance* allowance = CLoadAllowance::Current();
        Fail(member + " cannot be read: " +
             (allowance && allowance->Refused() ? allowance->Refusal()
                                                : std::string("the package is damaged")));
    }
    throw MemberUnreadable();
}

// Decodes one image and marks it as sRGB, or returns null with the text in m_stepFailure, since
// the caller decides whether the failure counts. A share of 0 switches the side bound off, so
// LoadCubeFaces passes at least 1 even when the budget is used up.
CPtr<CCanvasU8> CEnvironmentLoader::DecodeMember(ImageLoader* loader, const char* format,
                                                 const std::string& what,
                                                 const std::vector<unsigned char>& bytes, std::uint64_t share)
{
    if (!loader) {
        m_stepFailure = what + " cannot be decoded: the engine has no " + format + " decoder";
        return CPtr<CCanvasU8>();
    }
    ImageLoader::Failure failure = ImageLoader::Failure::none;
    // The side bound is the cube map's: the package's other images (spectrum, thumbnail) are
    // held to its bytes only.
    CPtr<CCanvasU8> image = m_budget.Decode(*loader, bytes, failure, share, share != 0);
    if (image)
        image->SetColourProfile(kSRGBProfile);
    else
        m_stepFailure = what + " cannot be decoded: " + m_budget.FailureText(failure, format);
    return image;
}

// Face 1 with prefix "cubic_irradiance" and extension "jpg" gives "cubic_irradiance_xneg.jpg"; the
// sky cube has no prefix and gives "xneg.jpg". The face must be from 0 to 5, as it is not checked.
std::wstring CEnvironmentLoader::FaceMemberName(int face, const std::wstring& prefix,
                                                const std::wstring& extension)
{
    const std::wstring name = std::wstring(kFaceNames[face]) + L"." + extension;
    return prefix.empty() ? name : prefix + L"_" + name;
}

std::wstring CEnvironmentLoader::BlurPrefix(int level)
{
    wchar_t text[32];
    // Members are numbered in steps of two: level 3 gives "cubic_blur_06". The size passed is
    // counted in characters, not bytes.
    std::swprintf(text, sizeof text / sizeof text[0], L"cubic_blur_%02d", 2 * level);
    return text;
}

bool CEnvironmentLoader::LoadFromFile(const std::wstring& path, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                                      CRenderEngine* engine, CProgressReporter* reporter)
{
    // Cleared here because a file that does not open never reaches Load; false with an empty
    // reason tells the caller so.
    m_reason.clear();
    CTgxBinaryArchive* archive = nullptr;
    try {
        archive = CreateEncryptedFileArchive(path, false);
    } catch (...) {
        // A file that does not open is the caller's to describe (absent, a folder, unreadable).
        return false;
    }
    return LoadFromArchive(archive, faces, boxSize, engine, reporter);
}

bool CEnvironmentLoader::LoadFromMemory(std::vector<unsigned char>* bytes, CPtr<CCanvasU8> faces[kFaces],
                                        float* boxSize, CRenderEngine* engine, CProgressReporter* reporter)
{
    m_reason.clear();
    if (!bytes)
        return false;
    CTgxBinaryArchive* archive = nullptr;
    try {
        archive = CreateEncryptedMemoryArchive(bytes, false);
    } catch (...) {
        return false;
    }
    return LoadFromArchive(archive, faces, boxSize, engine, reporter);
}

bool CEnvironmentLoader::LoadFromArchive(CTgxBinaryArchive* archive, CPtr<CCanvasU8> faces[kFaces],
                                         float* boxSize, CRenderEngine* engine, CProgressReporter* reporter)
{
    std::unique_ptr<CFileCollection> collection;
    try {
        collection = std::make_unique<CFileCollection>(archive);
    } catch (const char* message) {
        // Deciphered with another key than the producer's, a package reads as no package at all.
        m_reason = message == kCryptInvalidVersion ? kNewerPackage : kNotAPackage;
        return false;
    } catch (const std::bad_alloc&) {
        m_reason = OutOfMemoryReason("the environment load");
        return false;
    } catch (...) {
        m_reason = kNotAPackage;
        return false;
    }
    return Load(*collection, faces, boxSize, engine, reporter);
}

// Runs the steps in order and skips the rest once a failure counts. The engine gets each set as
// soon as it is decoded, so a later failure does not take back earlier ones. The faces, boxSize,
// engine and reporter may each be null.
bool CEnvironmentLoader::Load(CFileCollection& collection, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                              CRenderEngine* engine, CProgressReporter* reporter)
{
    // Used when the caller wants no faces: the sky must still be decoded, as the thumbnail may be
    // made from it.
    CPtr<CCanvasU8> ownFaces[kFaces];
    if (!faces)
        faces = ownFaces;
    if (!reporter)
        reporter = &DefaultProgressReporter;
    m_budget = PackageBudget();
    m_facesLeft = kPackageFaces;
    m_reason.clear();
    // What unpacking the members and decoding the faces may spend is the package's as a whole,
    // whoever asked for the load.
    CLoadAllowance allowance;
    const CLoadAllowance::Scope scope(&allowance);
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
                result = ReadLights(lights, collection);
                if (result && engine)
                    engine->SetPointSourceLights(lights);
                reporter->Report(9, kSteps);
            }
        }
        // Each image or light step clears m_stepFailure at its start, so it now holds the text of
        // the step that decided the result.
        if (!result)
            Fail(m_stepFailure);
        // A missing or unusable size does not fail the load but gives kDefaultBoxSize. A member
        // over the text limit, or one that cannot be unpacked, still throws.
        if (!ReadBoxSize(boxSize, collection) && boxSize)
            *boxSize = kDefaultBoxSize;
        if (result) {
            CPtr<CCanvasU8> thumbnail = LoadPng(collection, kThumbnailMember);
            // The package's own thumbnail is preferred; failing that, the second sky face is
            // shrunk, and only when both fail does the load fail.
            if (!thumbnail && faces[1]) {
                CCanvas* reduced = nullptr;
                faces[1]->ResizeInto(&reduced, kThumbnailSide, kThumbnailSide, CNV_INTERP_LINEAR,
                                     CNV_ASPECT_FIT);
                thumbnail = CPtr<CCanvasU8>::DynamicCast(CPtr<CCanvas>(reduced));
            }
            m_thumbnail = thumbnail;
            result = bool(thumbnail);
            if (!result)
                Fail("no thumbnail could be made from it");
        }
    } catch (const std::bad_alloc&) {
        // Fail keeps the first reason, so any earlier one has to go before the memory shortage can
        // be named.
        m_reason.clear();
        Fail(OutOfMemoryReason("the environment load"));
        reporter->Abort();
        return false;
    } catch (...) {
        // Has no effect after MemberUnreadable, whose reason is already kept; it names the cause
        // for anything else thrown.
        Fail("the package is damaged");
        reporter->Abort();
        return false;
    }
    reporter->Finish();
    return result;
}

// Loads the six faces of one cube, decoded as JPEG whatever the extension, and stops decoding at
// the first that fails. That one becomes null and later entries stay untouched.
bool CEnvironmentLoader::LoadCubeFaces(CPtr<CCanvasU8> faces[kFaces], CFileCollection& collection,
                                       const std::wstring& prefix, const std::wstring& extension,
                                       CProgressReporter* reporter)
{
    if (!reporter)
        reporter = &DefaultProgressReporter;
    m_stepFailure.clear();
    // Each face of a cube may take an even share of what the package has left for the faces
    // still to come, so a package of large faces is decoded smaller throughout, its cubes alike,
    // rather than its first faces taking everything.
    const std::uint64_t share = std::max<std::uint64_t>(1, m_budget.Left() / std::max(m_facesLeft, kFaces));
    // With 12 faces and 240 MB left, each face may take 20 MB. If this cube uses only 60 MB, the
    // next has 180 MB for 6 faces, 30 MB each. The count is lowered even if a face fails and stops
    // at 0; the max with kFaces above keeps the divisor from being 0.
    m_facesLeft = std::max(m_facesLeft - kFaces, 0);
    bool ok = true;
    for (int face = 0; face < kFaces; ++face) {
        if (ok) {
            std::vector<unsigned char> bytes;
            CPtr<CCanvasU8> image;
            const std::wstring name = FaceMemberName(face, prefix, extension);
            const std::string what = "the face " + WideToUtf8(name);
            if (ExtractMember(collection, name, bytes))
                image = DecodeMember(m_jpegLoader.Get(), "JPEG", what, bytes, share);
            else
                m_stepFailure = what + " is missing";
            ok = bool(image);
            faces[face] = image;
        }
        // Reported for skipped faces too, so progress runs on after a failure.
        reporter->Report(face, kFaces);
    }
    return ok;
}

CPtr<CCanvasU8> CEnvironmentLoader::LoadPng(CFileCollection& collection, const std::wstring& name)
{
    m_stepFailure.clear();
    const std::string what = "the image " + WideToUtf8(name);
    std::vector<unsigned char> bytes;
    if (!ExtractMember(collection, name, bytes)) {
        m_stepFailure = what + " is missing";
        return CPtr<CCanvasU8>();
    }
    return DecodeMember(m_pngLoader.Get(), "PNG", what, bytes, 0);
}

// A null out returns before the member is unpacked. On any other false return out holds 0, which
// Load replaces with the default.
bool CEnvironmentLoader::ReadBoxSize(float* out, CFileCollection& collection)
{
    if (!out)
        return false;
    *out = 0.0f;
    std::vector<unsigned char> bytes;
    if (!ExtractMember(collection, kBoxSizeMember, bytes, kMaxTextBytes))
        return false;
    float size = 0.0f;
    // A size the sky box cannot take (none, infinite, negative) counts as no size at all.
    if (!WideToFloat(std::wstring(bytes.begin(), bytes.end()), size) || !std::isfinite(size) || size <= 0.0f)
        return false;
    *out = size;
    return true;
}

bool CEnvironmentLoader::ReadLights(CSphericalLightSourceList& list, CFileCollection& collection)
{
    m_stepFailure.clear();
    const std::string member = "the member " + WideToUtf8(kLightsMember);
    std::vector<unsigned char> bytes;
    if (!ExtractMember(collection, kLightsMember, bytes, kMaxTextBytes)) {
        m_stepFailure = member + " is missing";
        return false;
    }
    if (!ParsePointLights(std::string(bytes.begin(), bytes.end()), &list)) {
        m_stepFailure = member + " does not hold a list of point lights the engine reads";
        return false;
    }
    return true;
}

// Appends the lights of the text to list. Once comments and blank lines are gone, the first line
// must be a number that is not used, the second is the count, and one line per light follows.
// Lines beyond the count are ignored, and a count of 0 is valid.
bool CEnvironmentLoader::ParsePointLights(const std::string& text, CSphericalLightSourceList* list)
{
    if (!list)
        return false;
    std::vector<std::string> lines;
    for (std::string& line : SplitLines(text))
        if (!IsCommentOrBlank(line))
            lines.push_back(std::move(line));
    // Two lines are needed for the numbers, and the check also keeps lines.size() - 2 below from
    // wrapping round. With 5 lines up to 3 lights fit, and a count of 4 is refused.
    if (lines.size() < 2)
        return false;
    std::uint32_t unused = 0;
    std::uint32_t count = 0;
    if (!TextToUnsigned(lines[0], unused) || !TextToUnsigned(lines[1], count))
        return false;
    // The count comes from the file: lights it promises but does not hold make it a bad file.
    if (count > lines.size() - 2)
        return false;
    // Collected apart so that a bad line halfway leaves list as it was. The reserve is bounded by
    // the lines really present, as the count was checked first.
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
