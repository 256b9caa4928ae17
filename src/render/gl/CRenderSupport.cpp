/*
 * Turns the driver's version, vendor and extension strings, together with the self-test results,
 * into capability flags, limits, wrap modes and loaded entry points. Init runs in a fixed order:
 * the inputs are stored, the extensions are probed, the texture format is chosen from what the
 * probe found, and the overrides come last. The renderer then reads these public members, and
 * calls extension functions through the pointers kept beside them. A GL context has to be current
 * on the calling thread, both while probing and when a texture unit is selected or disabled.
 */
#include "render/gl/CRenderSupport.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/reporting/CLogging.h"
#include "core/system/SystemInformation.h"
#include "core/text/Strings.h"
#include "platform/GLContextHelper.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {

namespace {

// The text must not be null, since it goes straight into a std::string. If the UTF-8 conversion
// throws, each byte is widened on its own, so a malformed driver string still yields text.
std::wstring WidenDriverText(const char* text)
{
    const std::string narrow(text);
    try {
        return Utf8ToWide(narrow);
    } catch (...) {
        return std::wstring(narrow.begin(), narrow.end());  // drivers answer in ASCII
    }
}

// The string belongs to GL and must not be freed. It is null when the query fails, for example
// without a current context, so callers check before use.
const char* GLText(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

// Looks up each entry point of a group into its member; true when all exist.
struct EntryLoader {
    CRenderSupport::EntryPointLookup lookup;
    bool all = true;

    template <class F>
    void operator()(F& member, const char* name)
    {
        member = reinterpret_cast<F>(lookup(name));
        // One miss keeps all false for the rest of the group, yet the lookups go on, so each
        // member of the group is written. The caller sets all back to true before the next group.
        all = all && member != nullptr;
    }
};

void OverrideField(const CGfxOverrides& o, const char* name, bool& field)
{
    // The result is tested against zero, so 0.5 or -1 also switches the field on.
    field = o.GetValue(name, field ? 1.0 : 0.0) != 0.0;
}

void OverrideField(const CGfxOverrides& o, const char* name, int32_t& field)
{
    // Every int32_t fits a double exactly, so a value that comes back unchanged survives the round
    // trip.
    const double v = o.GetValue(name, field);
    if (std::isnan(v))
        return;
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined. Fractions are cut towards zero: 3.9 gives 3, and 1e12 gives INT32_MAX.
    field = v >= double(INT32_MAX) ? INT32_MAX : v <= double(INT32_MIN) ? INT32_MIN : static_cast<int32_t>(v);
}

void OverrideField(const CGfxOverrides& o, const char* name, float& field)
{
    field = static_cast<float>(o.GetValue(name, field));
}

}  // namespace

CRenderSupport::CRenderSupport(const CRenderInitOptions& options, const CGfxOverrides& overrides,
                               const CRenderTestResults& results)
{
    Init(options, overrides, results);
}

void CRenderSupport::Init(const CRenderInitOptions& options, const CGfxOverrides& overrides,
                          const CRenderTestResults& results)
{
    // Both records are stored before the probe, because the steps below read them from the members
    // rather than from the parameters.
    m_initOptions = options;
    m_testResults = results;
    ProbeExtensions();
    ChooseColourFormat();
    ApplyOverrides(overrides);
}

int32_t CRenderSupport::VendorCode(const char* vendorText)
{
    if (vendorText == nullptr)
        return VENDOR_UNKNOWN;
    std::vector<std::string> words;
    std::string word;
    // The loop also visits the terminating zero, which acts as a separator so that the last word
    // is stored before the break. "ATI Technologies Inc." gives ATI, TECHNOLOGIES and INC. An
    // empty text gives no words and ends as VENDOR_OTHER.
    for (const char* p = vendorText;; ++p) {
        // The unsigned cast keeps bytes above 127 from reaching isalnum as negative values, which
        // would be undefined.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c != 0 && std::isalnum(c)) {
            word += static_cast<char>(std::toupper(c));
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
        if (c == 0)
            break;
    }
    auto has = [&](const char* w) {
        for (const std::string& x : words)
            if (x == w)
                return true;
        return false;
    };
    if (has("NVIDIA"))
        return VENDOR_NVIDIA;
    if (has("ATI"))
        return VENDOR_ATI;
    if (has("INTEL"))
        return VENDOR_INTEL;
    return VENDOR_OTHER;
}

void CRenderSupport::ParseVersion(const char* versionText, int32_t& major, int32_t& minor, int32_t& release)
{
    int32_t* out[3] = {&major, &minor, &release};
    // Zeroing first means that a null or short text leaves the missing numbers at 0.
    for (int32_t* v : out)
        *v = 0;
    if (versionText == nullptr)
        return;
    const char* p = versionText;
    for (int piece = 0; piece < 3; ++piece) {
        int64_t value = 0;
        int digits = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
            // Once the value passes INT32_MAX it stops growing, so the 64-bit sum cannot overflow
            // however many digits follow. The remaining digits are still consumed, and the piece
            // stays 0: "3000000000.1" gives 0, 1, 0.
            if (value <= INT32_MAX)
                value = value * 10 + (*p - '0');
            ++digits;
        }
        if (digits > 0 && value <= INT32_MAX)
            *out[piece] = static_cast<int32_t>(value);
        // Stops before the step below could move past the end of the text.
        if (*p == '\0')
            break;
        // Just one character is skipped, so neighbouring delimiters enclose an empty piece: "4.6
        // (X" gives 4, 6, 0. A text that starts with letters uses up its pieces on them and gives
        // zeros.
        ++p;  // the delimiter: a period or any other non-digit
    }
}

int32_t CRenderSupport::Vendor()
{
    // The code is cached after the first successful query. A failed query leaves it unknown, so
    // the next call asks the driver again.
    if (m_vendor == VENDOR_UNKNOWN) {
        const char* glVendor = GLText(GL_VENDOR);
        if (!QUEN_ASSERT(glVendor != NULL))
            return VENDOR_UNKNOWN;
        m_vendor = VendorCode(glVendor);
    }
    return m_vendor;
}

std::wstring CRenderSupport::Version(int32_t& major, int32_t& minor, int32_t& release)
{
    // The driver is asked only while major and minor are both 0; after that the stored text and
    // numbers are returned. If the query fails, the stored values are handed out as they stand.
    if (m_major == 0 && m_minor == 0) {
        const char* glVersion = GLText(GL_VERSION);
        if (QUEN_ASSERT(glVersion != NULL)) {
            m_versionText = WidenDriverText(glVersion);
            ParseVersion(glVersion, m_major, m_minor, m_release);
        }
    }
    major = m_major;
    minor = m_minor;
    release = m_release;
    return m_versionText;
}

void CRenderSupport::ProbeExtensionString(int32_t major, int32_t minor, const char* extensions,
                                          EntryPointLookup lookup)
{
    const bool atLeast12 = major > 1 || (major == 1 && minor >= 2);
    const bool atLeast13 = major > 1 || (major == 1 && minor >= 3);
    // Clamping to edge is core from GL 1.2 and clamping to border from 1.3. Older versions start
    // from a weaker mode, which the extension names below can raise.
    m_edgeWrapMode = atLeast12 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    m_borderWrapMode = atLeast13 ? GL_CLAMP_TO_BORDER : GL_CLAMP;
    m_mirrorWrapMode = GL_REPEAT;
    CUBEMAP = MULTITEXTURE = MULTISAMPLE = ANISOTROPY = false;
    PROGRAMS = TEXTURE_COMPRESSION = TEXTURE_FLOAT = NV_TEXTURE_RECT = NV_MULTISAMPLE_FILTER = false;
    OCCLUSION_QUERY = FRAMEBUFFER_OBJECT = FRAMEBUFFER_BLIT = FRAMEBUFFER_MULTISAMPLE = false;
    TEXTURE_RECT = DEPTH_TEXTURE = VERTEX_BUFFER_OBJECT = false;
    m_hiloTextures = false;
// Nulls every pointer before the early return below, so that no entry point from an earlier run
// outlives a replay with other strings.
#define QUEN_GL_CLEAR_ENTRY(type, name) name = nullptr;
    QUEN_GL_ALL_ENTRIES(QUEN_GL_CLEAR_ENTRY)
#undef QUEN_GL_CLEAR_ENTRY
    if (extensions == nullptr)
        return;
    if (lookup == nullptr)
        lookup = &Platform::LookupGLEntryPoint;

    EntryLoader load{lookup};
#define QUEN_GL_LOAD_ENTRY(type, name) load(name, #name);
    const char* p = extensions;
    while (*p != '\0') {
        while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char* end = p;
        while (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        // Names are compared as whole tokens, so an extension whose name merely begins with
        // another one's cannot match it.
        const std::string name(p, end);
        p = end;
        if (name.empty())
            continue;
        // Without this reset, one missing function would disable each later group as well.
        load.all = true;
        if (name == "GL_EXT_texture_edge_clamp") {
            // Edge clamping replaces mirroring, and mirroring replaces only plain repeat, so the
            // order of the names does not matter. On GL 1.1 with both extensions, either order
            // ends at GL_CLAMP_TO_EDGE.
            if (m_edgeWrapMode == GL_REPEAT || m_edgeWrapMode == GL_MIRRORED_REPEAT)
                m_edgeWrapMode = GL_CLAMP_TO_EDGE;
        } else if (name == "GL_ARB_texture_mirrored_repeat") {
            m_mirrorWrapMode = GL_MIRRORED_REPEAT;
            if (m_edgeWrapMode == GL_REPEAT)
                m_edgeWrapMode = GL_MIRRORED_REPEAT;
        } else if (name == "GL_ARB_texture_border_clamp") {
            if (m_borderWrapMode == GL_CLAMP)
                m_borderWrapMode = GL_CLAMP_TO_BORDER;
        } else if (name == "GL_ARB_texture_cube_map" || name == "GL_EXT_texture_cube_map") {
            CUBEMAP = true;
        } else if (name == "GL_ARB_multitexture") {
            QUEN_GL_MULTITEXTURE_ENTRIES(QUEN_GL_LOAD_ENTRY)
            MULTITEXTURE = load.all;
        } else if (name == "GL_ARB_multisample") {
            MULTISAMPLE = true;
        } else if (name == "GL_EXT_texture_filter_anisotropic") {
            ANISOTROPY = true;
        } else if (name == "GL_NV_float_buffer") {
            // This flag follows the float-buffer extension; ARB rectangle textures have their own
            // flag, TEXTURE_RECT.
            NV_TEXTURE_RECT = true;
        } else if (name == "GL_NV_multisample_filter_hint") {
            NV_MULTISAMPLE_FILTER = true;
        } else if (name == "GL_ARB_fragment_program" || name == "GL_ARB_vertex_program") {
            // Both program extensions share one group of entry points, and either name is enough.
            // The second name loads the group again only if the first attempt was incomplete.
            if (!PROGRAMS) {
                QUEN_GL_PROGRAM_ENTRIES(QUEN_GL_LOAD_ENTRY)
                PROGRAMS = load.all;
            }
        } else if (name == "GL_ARB_texture_compression") {
            QUEN_GL_COMPRESSION_ENTRIES(QUEN_GL_LOAD_ENTRY)
            TEXTURE_COMPRESSION = load.all;
        } else if (name == "GL_ARB_texture_float") {
            TEXTURE_FLOAT = true;
        } else if (name == "GL_ARB_occlusion_query") {
            QUEN_GL_OCCLUSION_ENTRIES(QUEN_GL_LOAD_ENTRY)
            OCCLUSION_QUERY = load.all;
        } else if (name == "GL_EXT_framebuffer_object") {
            QUEN_GL_FRAMEBUFFER_ENTRIES(QUEN_GL_LOAD_ENTRY)
            FRAMEBUFFER_OBJECT = load.all;
        } else if (name == "GL_EXT_framebuffer_blit") {
            QUEN_GL_BLIT_ENTRIES(QUEN_GL_LOAD_ENTRY)
            FRAMEBUFFER_BLIT = load.all;
        } else if (name == "GL_EXT_framebuffer_multisample") {
            QUEN_GL_FRAMEBUFFER_MULTISAMPLE_ENTRIES(QUEN_GL_LOAD_ENTRY)
            FRAMEBUFFER_MULTISAMPLE = load.all;
        } else if (name == "GL_ARB_texture_rectangle") {
            TEXTURE_RECT = true;
        } else if (name == "GL_ARB_depth_texture") {
            DEPTH_TEXTURE = true;
        } else if (name == "GL_ARB_vertex_buffer_object") {
            QUEN_GL_BUFFER_ENTRIES(QUEN_GL_LOAD_ENTRY)
            VERTEX_BUFFER_OBJECT = load.all;
        } else if (name == "GL_NV_texture_shader") {
            m_hiloTextures = true;
        }
    }
#undef QUEN_GL_LOAD_ENTRY
}

void CRenderSupport::ProbeExtensions()
{
    int32_t major = 0, minor = 0, release = 0;
    // The version comes first because the starting wrap modes depend on it.
    Version(major, minor, release);

    NEEDS_FBO_TEXTURE_FLIP = m_testResults.m_fboTextureFlip;
    USE_FLOAT_COLOUR_TARGETS_IN_FBOS = m_testResults.m_floatFboOk;
    DEPTH_PEEL_FUDGE = m_testResults.m_precisionFudge;
    m_fragPosX = m_testResults.m_fragPosX;
    m_fragPosY = m_testResults.m_fragPosY;

    const char* extensions = GLText(GL_EXTENSIONS);
    ProbeExtensionString(major, minor, extensions, &Platform::LookupGLEntryPoint);
    // Without an extension string the flags are already cleared, and the limits below keep the
    // values they had.
    if (extensions == nullptr)
        return;

    if (MULTITEXTURE) {
        // A failed glGetIntegerv leaves its argument untouched, so starting at 1 guarantees at
        // least one unit for a driver that rejects the query.
        GLint units = 1, coords = 1;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
        NUM_TEXTURE_UNITS = units;
        m_textureCoordSets = coords;
    } else {
        NUM_TEXTURE_UNITS = 1;
        m_textureCoordSets = 1;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    MAX_TEXTURE_SIZE = maxSize;
    GLint maxCubeSize = 0;
    if (CUBEMAP)
        glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxCubeSize);
    MAX_CUBE_MAP_TEXTURE_SIZE = maxCubeSize;
    MAX_ANISOTROPY = 1.0f;
    if (ANISOTROPY) {
        GLfloat anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        MAX_ANISOTROPY = anisotropy;
    }
    // Needs the unit count read above. Overrides are applied later, so this reflects what the
    // driver reported, not what an override forces.
    m_advancedShading = CUBEMAP && MULTITEXTURE && NUM_TEXTURE_UNITS >= 4 && PROGRAMS;
}

// Must follow ProbeExtensions, whose m_advancedShading and m_hiloTextures decide the branch. With
// an unknown vendor the format members keep their values.
void CRenderSupport::ChooseColourFormat()
{
    const int32_t vendor = Vendor();
    if (vendor == VENDOR_UNKNOWN)
        return;
    const int32_t p = m_initOptions.precisionBits;
    // The common choice: 8-bit luminance-alpha, values log-encoded, value in alpha.
    m_derivedTextureFormat = GL_LUMINANCE8_ALPHA8;
    m_logEncodedDerived = true;
    m_derivedValueInAlpha = true;
    if (!m_advancedShading) {
        m_derivedTextureFormat = GL_RGB8;
        m_derivedValueInAlpha = false;
    } else if (vendor == VENDOR_ATI && !IsIntelProcessor()) {
        // With 12 or 16 bits the values are stored without log encoding; other precisions, such as
        // 8, keep the common choice.
        if (p == 12 || p == 16) {
            m_derivedTextureFormat = p == 12 ? GL_LUMINANCE12_ALPHA12 : GL_LUMINANCE16_ALPHA16;
            m_logEncodedDerived = false;
        }
    } else if (vendor == VENDOR_NVIDIA && (p == 12 || p == 16) && m_hiloTextures) {
        // Both 12 and 16 bits map to this format, which has no alpha channel, so the value cannot
        // be kept there.
        m_derivedTextureFormat = GL_HILO16_NV;
        m_logEncodedDerived = false;
        m_derivedValueInAlpha = false;
    }
}

// Runs after the probe so that an override has the last word over a detected value. Flags the
// probe sets from a name alone, such as CUBEMAP, are taken as given; those backed by functions are
// checked afterwards.
void CRenderSupport::ApplyOverrides(const CGfxOverrides& o)
{
    OverrideField(o, "CUBEMAP", CUBEMAP);
    OverrideField(o, "MULTITEXTURE", MULTITEXTURE);
    OverrideField(o, "MULTISAMPLE", MULTISAMPLE);
    OverrideField(o, "ANISOTROPY", ANISOTROPY);
    OverrideField(o, "MAX_ANISOTROPY", MAX_ANISOTROPY);
    OverrideField(o, "NUM_TEXTURE_UNITS", NUM_TEXTURE_UNITS);
    OverrideField(o, "MAX_TEXTURE_SIZE", MAX_TEXTURE_SIZE);
    OverrideField(o, "MAX_CUBE_MAP_TEXTURE_SIZE", MAX_CUBE_MAP_TEXTURE_SIZE);
    OverrideField(o, "PROGRAMS", PROGRAMS);
    OverrideField(o, "TEXTURE_COMPRESSION", TEXTURE_COMPRESSION);
    OverrideField(o, "TEXTURE_FLOAT", TEXTURE_FLOAT);
    OverrideField(o, "USE_FLOAT_COLOUR_TARGETS_IN_FBOS", USE_FLOAT_COLOUR_TARGETS_IN_FBOS);
    OverrideField(o, "NV_TEXTURE_RECT", NV_TEXTURE_RECT);
    OverrideField(o, "NV_MULTISAMPLE_FILTER", NV_MULTISAMPLE_FILTER);
    OverrideField(o, "OCCLUSION_QUERY", OCCLUSION_QUERY);
    OverrideField(o, "FRAMEBUFFER_OBJECT", FRAMEBUFFER_OBJECT);
    OverrideField(o, "FRAMEBUFFER_BLIT", FRAMEBUFFER_BLIT);
    OverrideField(o, "FRAMEBUFFER_MULTISAMPLE", FRAMEBUFFER_MULTISAMPLE);
    OverrideField(o, "TEXTURE_RECT", TEXTURE_RECT);
    OverrideField(o, "DEPTH_TEXTURE", DEPTH_TEXTURE);
    OverrideField(o, "VERTEX_BUFFER_OBJECT", VERTEX_BUFFER_OBJECT);
    OverrideField(o, "NEEDS_FBO_TEXTURE_FLIP", NEEDS_FBO_TEXTURE_FLIP);
    OverrideField(o, "DEPTH_PEEL_FUDGE", DEPTH_PEEL_FUDGE);
    OverrideField(o, "FORCE_PEELING", FORCE_PEELING);
    // A capability forced on without its entry points would call through null.
    if (MULTITEXTURE && glActiveTexture == nullptr)
        MULTITEXTURE = false;
    if (PROGRAMS && glProgramStringARB == nullptr)
        PROGRAMS = false;
    if (TEXTURE_COMPRESSION && glCompressedTexImage2D == nullptr)
        TEXTURE_COMPRESSION = false;
    if (OCCLUSION_QUERY && glGenQueriesARB == nullptr)
        OCCLUSION_QUERY = false;
    if (FRAMEBUFFER_OBJECT && glBindFramebufferEXT == nullptr)
        FRAMEBUFFER_OBJECT = false;
    if (FRAMEBUFFER_BLIT && glBlitFramebufferEXT == nullptr)
        FRAMEBUFFER_BLIT = false;
    if (FRAMEBUFFER_MULTISAMPLE && glRenderbufferStorageMultisampleEXT == nullptr)
        FRAMEBUFFER_MULTISAMPLE = false;
    if (VERTEX_BUFFER_OBJECT && glBindBufferARB == nullptr)
        VERTEX_BUFFER_OBJECT = false;
}

// Before the self-test has run, the capability flags alone decide. Afterwards its findings must
// agree too, and a depth tolerance above 1e-4, say 5e-4, also needs FORCE_PEELING. The tolerance
// comes from the test record, so overriding DEPTH_PEEL_FUDGE does not change the answer.
bool CRenderSupport::CanPeel() const
{
    bool r = TEXTURE_RECT && OCCLUSION_QUERY && FRAMEBUFFER_OBJECT;
    if (m_testResults.m_testsRun) {
        r = r && m_testResults.m_hasBasicExtensions && m_testResults.m_basicFboOk;
        if (m_testResults.m_precisionFudge > 1e-4f)
            r = r && FORCE_PEELING;
    }
    return r;
}

int32_t CRenderSupport::MaxTextureSize() const
{
    return std::min(MAX_TEXTURE_SIZE, m_initOptions.maxTextureSize);
}

int32_t CRenderSupport::MaxDerivedTextureSize() const
{
    // Compared as unsigned, a negative option becomes a huge number and so sets no limit: with a
    // driver maximum of 4096, an option of -1 gives 4096 and 1024 gives 1024.
    const uint32_t a = static_cast<uint32_t>(MAX_TEXTURE_SIZE);
    const uint32_t b = static_cast<uint32_t>(m_initOptions.maxDerivedTextureSize);
    return static_cast<int32_t>(std::min(a, b));
}

void CRenderSupport::SelectTextureUnit(int32_t unit)
{
    // The pointer decides here, not the MULTITEXTURE flag, so an override that clears the flag
    // does not stop the switch. Units count from 0.
    if (glActiveTexture != nullptr)
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    m_currentTextureUnit = unit;
}

void CRenderSupport::DisableTextureUnit(int32_t unit)
{
    // glDisable acts on the active unit, so the selection has to come first. The unit stays
    // selected afterwards.
    SelectTextureUnit(unit);
    glDisable(GL_TEXTURE_2D);
    // Naming a target the driver does not know would raise a GL error, hence the flag checks.
    if (TEXTURE_RECT)
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
    if (CUBEMAP)
        glDisable(GL_TEXTURE_CUBE_MAP);
}

}  // namespace OrvalisSDK
