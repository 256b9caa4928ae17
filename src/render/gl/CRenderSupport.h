#pragma once
// What the current OpenGL implementation can do, and the entry points of every
// extension function the engine calls. Built with a GL context current; the
// renderer, textures, buffers, framebuffers and shaders call extensions through
// it and consult its flags. Not re-probed after construction.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderTestResults.h"

namespace OrvalisSDK {

class CGfxOverrides;

// X(type, name): entry points of each extension the probe enables.
#define QUEN_GL_MULTITEXTURE_ENTRIES(X)        \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTexture)

#define QUEN_GL_PROGRAM_ENTRIES(X)                                             \
    X(PFNGLVERTEXATTRIB1DARBPROC, glVertexAttrib1dARB)                         \
    X(PFNGLVERTEXATTRIB1DVARBPROC, glVertexAttrib1dvARB)                       \
    X(PFNGLVERTEXATTRIB1FARBPROC, glVertexAttrib1fARB)                         \
    X(PFNGLVERTEXATTRIB1FVARBPROC, glVertexAttrib1fvARB)                       \
    X(PFNGLVERTEXATTRIB1SARBPROC, glVertexAttrib1sARB)                         \
    X(PFNGLVERTEXATTRIB1SVARBPROC, glVertexAttrib1svARB)                       \
    X(PFNGLVERTEXATTRIB2DARBPROC, glVertexAttrib2dARB)                         \
    X(PFNGLVERTEXATTRIB2DVARBPROC, glVertexAttrib2dvARB)                       \
    X(PFNGLVERTEXATTRIB2FARBPROC, glVertexAttrib2fARB)                         \
    X(PFNGLVERTEXATTRIB2FVARBPROC, glVertexAttrib2fvARB)                       \
    X(PFNGLVERTEXATTRIB2SARBPROC, glVertexAttrib2sARB)                         \
    X(PFNGLVERTEXATTRIB2SVARBPROC, glVertexAttrib2svARB)                       \
    X(PFNGLVERTEXATTRIB3DARBPROC, glVertexAttrib3dARB)                         \
    X(PFNGLVERTEXATTRIB3DVARBPROC, glVertexAttrib3dvARB)                       \
    X(PFNGLVERTEXATTRIB3FARBPROC, glVertexAttrib3fARB)                         \
    X(PFNGLVERTEXATTRIB3FVARBPROC, glVertexAttrib3fvARB)                       \
    X(PFNGLVERTEXATTRIB3SARBPROC, glVertexAttrib3sARB)                         \
    X(PFNGLVERTEXATTRIB3SVARBPROC, glVertexAttrib3svARB)                       \
    X(PFNGLVERTEXATTRIB4NBVARBPROC, glVertexAttrib4NbvARB)                     \
    X(PFNGLVERTEXATTRIB4NIVARBPROC, glVertexAttrib4NivARB)                     \
    X(PFNGLVERTEXATTRIB4NSVARBPROC, glVertexAttrib4NsvARB)                     \
    X(PFNGLVERTEXATTRIB4NUBARBPROC, glVertexAttrib4NubARB)                     \
    X(PFNGLVERTEXATTRIB4NUBVARBPROC, glVertexAttrib4NubvARB)                   \
    X(PFNGLVERTEXATTRIB4NUIVARBPROC, glVertexAttrib4NuivARB)                   \
    X(PFNGLVERTEXATTRIB4NUSVARBPROC, glVertexAttrib4NusvARB)                   \
    X(PFNGLVERTEXATTRIB4BVARBPROC, glVertexAttrib4bvARB)                       \
    X(PFNGLVERTEXATTRIB4DARBPROC, glVertexAttrib4dARB)                         \
    X(PFNGLVERTEXATTRIB4DVARBPROC, glVertexAttrib4dvARB)                       \
    X(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB)                         \
    X(PFNGLVERTEXATTRIB4FVARBPROC, glVertexAttrib4fvARB)                       \
    X(PFNGLVERTEXATTRIB4IVARBPROC, glVertexAttrib4ivARB)                       \
    X(PFNGLVERTEXATTRIB4SARBPROC, glVertexAttrib4sARB)                         \
    X(PFNGLVERTEXATTRIB4SVARBPROC, glVertexAttrib4svARB)                       \
    X(PFNGLVERTEXATTRIB4UBVARBPROC, glVertexAttrib4ubvARB)                     \
    X(PFNGLVERTEXATTRIB4UIVARBPROC, glVertexAttrib4uivARB)                     \
    X(PFNGLVERTEXATTRIB4USVARBPROC, glVertexAttrib4usvARB)                     \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB)               \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB)       \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB)     \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                           \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                               \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                         \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                               \
    X(PFNGLPROGRAMENVPARAMETER4DARBPROC, glProgramEnvParameter4dARB)           \
    X(PFNGLPROGRAMENVPARAMETER4DVARBPROC, glProgramEnvParameter4dvARB)         \
    X(PFNGLPROGRAMENVPARAMETER4FARBPROC, glProgramEnvParameter4fARB)           \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB)         \
    X(PFNGLPROGRAMLOCALPARAMETER4DARBPROC, glProgramLocalParameter4dARB)       \
    X(PFNGLPROGRAMLOCALPARAMETER4DVARBPROC, glProgramLocalParameter4dvARB)     \
    X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB)       \
    X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB)     \
    X(PFNGLGETPROGRAMENVPARAMETERDVARBPROC, glGetProgramEnvParameterdvARB)     \
    X(PFNGLGETPROGRAMENVPARAMETERFVARBPROC, glGetProgramEnvParameterfvARB)     \
    X(PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC, glGetProgramLocalParameterdvARB) \
    X(PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC, glGetProgramLocalParameterfvARB) \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB)                             \
    X(PFNGLGETPROGRAMSTRINGARBPROC, glGetProgramStringARB)                     \
    X(PFNGLGETVERTEXATTRIBDVARBPROC, glGetVertexAttribdvARB)                   \
    X(PFNGLGETVERTEXATTRIBFVARBPROC, glGetVertexAttribfvARB)                   \
    X(PFNGLGETVERTEXATTRIBIVARBPROC, glGetVertexAttribivARB)                   \
    X(PFNGLGETVERTEXATTRIBPOINTERVARBPROC, glGetVertexAttribPointervARB)       \
    X(PFNGLISPROGRAMARBPROC, glIsProgramARB)

#define QUEN_GL_COMPRESSION_ENTRIES(X)                             \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D)       \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)       \
    X(PFNGLCOMPRESSEDTEXIMAGE1DPROC, glCompressedTexImage1D)       \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, glCompressedTexSubImage3D) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC, glCompressedTexSubImage1D) \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, glGetCompressedTexImage)

#define QUEN_GL_OCCLUSION_ENTRIES(X)                       \
    X(PFNGLGENQUERIESARBPROC, glGenQueriesARB)             \
    X(PFNGLDELETEQUERIESARBPROC, glDeleteQueriesARB)       \
    X(PFNGLISQUERYARBPROC, glIsQueryARB)                   \
    X(PFNGLBEGINQUERYARBPROC, glBeginQueryARB)             \
    X(PFNGLENDQUERYARBPROC, glEndQueryARB)                 \
    X(PFNGLGETQUERYIVARBPROC, glGetQueryivARB)             \
    X(PFNGLGETQUERYOBJECTIVARBPROC, glGetQueryObjectivARB) \
    X(PFNGLGETQUERYOBJECTUIVARBPROC, glGetQueryObjectuivARB)

#define QUEN_GL_FRAMEBUFFER_ENTRIES(X)                                                           \
    X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT)                                           \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT)                                       \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT)                                 \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT)                                       \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT)                                 \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT)                   \
    X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT)                                             \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                                         \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)                                   \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                                         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)                           \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT)                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)                               \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT)                               \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT)                         \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT) \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT)

#define QUEN_GL_BLIT_ENTRIES(X) X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT)

#define QUEN_GL_FRAMEBUFFER_MULTISAMPLE_ENTRIES(X) \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT)

#define QUEN_GL_BUFFER_ENTRIES(X)                                  \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB)                     \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)               \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)                     \
    X(PFNGLISBUFFERARBPROC, glIsBufferARB)                         \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB)                     \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB)               \
    X(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB)         \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB)                       \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)                   \
    X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB) \
    X(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB)

#define QUEN_GL_ALL_ENTRIES(X)                 \
    QUEN_GL_MULTITEXTURE_ENTRIES(X)            \
    QUEN_GL_PROGRAM_ENTRIES(X)                 \
    QUEN_GL_COMPRESSION_ENTRIES(X)             \
    QUEN_GL_OCCLUSION_ENTRIES(X)               \
    QUEN_GL_FRAMEBUFFER_ENTRIES(X)             \
    QUEN_GL_BLIT_ENTRIES(X)                    \
    QUEN_GL_FRAMEBUFFER_MULTISAMPLE_ENTRIES(X) \
    QUEN_GL_BUFFER_ENTRIES(X)

class CRenderSupport {
public:
    enum EVendor : int32_t {
        VENDOR_UNKNOWN = 0,
        VENDOR_ATI = 1,
        VENDOR_NVIDIA = 2,
        VENDOR_INTEL = 3,
        VENDOR_OTHER = 4
    };

    // Entry-point lookup by name; null when the function is missing.
    using EntryPointLookup = void* (*)(const char* name);

    // Probes the context current on the calling thread.
    CRenderSupport(const CRenderInitOptions& options, const CGfxOverrides& overrides,
                   const CRenderTestResults& results);
    CRenderSupport(const CRenderSupport&) = delete;
    CRenderSupport& operator=(const CRenderSupport&) = delete;

    // 1 ATI, 2 NVIDIA, 3 INTEL, 4 other; 0 while the driver gives no vendor.
    int32_t Vendor();
    // The GL_VERSION text and its first three numbers (0 where absent).
    std::wstring Version(int32_t& major, int32_t& minor, int32_t& release);
    bool CanPeel() const;
    int32_t MaxTextureSize() const;
    int32_t MaxDerivedTextureSize() const;
    // Selects the unit and disables 2D, rectangle and cube-map texturing on it.
    void DisableTextureUnit(int32_t unit);

    // The vendor code of a GL_VENDOR text: the upper-cased text is split into
    // words, and "NVIDIA", "ATI", "INTEL" are tested in this order as whole
    // words (so "Intel Corporation" is not taken for ATI).
    static int32_t VendorCode(const char* vendorText);
    // Splits at every non-digit and reads the first three pieces ("2.1.2 X"
    // gives 2, 1, 2; an empty or oversized piece gives 0).
    static void ParseVersion(const char* versionText, int32_t& major, int32_t& minor, int32_t& release);

    // Wrap modes for the version, then every row of the extension table for
    // the names in the text; capabilities that need entry points are set only
    // when lookup finds all of them. Init runs it with the driver's strings;
    // it clears what an earlier run set, so a driver's strings can be replayed.
    void ProbeExtensionString(int32_t major, int32_t minor, const char* extensions, EntryPointLookup lookup);

    // Read by the renderer, textures and shaders.
    const CRenderInitOptions& InitOptions() const { return m_initOptions; }
    const CRenderTestResults& TestResults() const { return m_testResults; }
    bool AdvancedShading() const { return m_advancedShading; }
    bool LogEncodedDerivedTextures() const { return m_logEncodedDerived; }
    bool DerivedValueInAlpha() const { return m_derivedValueInAlpha; }
    GLenum DerivedTextureFormat() const { return m_derivedTextureFormat; }
    // The driver takes the two-channel 16-bit format of one vendor (float textures).
    bool HiloTextures() const { return m_hiloTextures; }
    GLenum EdgeWrapMode() const { return m_edgeWrapMode; }
    GLenum BorderWrapMode() const { return m_borderWrapMode; }
    GLenum MirrorWrapMode() const { return m_mirrorWrapMode; }
    int32_t TextureCoordSets() const { return m_textureCoordSets; }
    int32_t CurrentTextureUnit() const { return m_currentTextureUnit; }
    void SetCurrentTextureUnit(int32_t unit) { m_currentTextureUnit = unit; }
    // Makes unit the active texture unit (through the entry point when the driver has one: a
    // driver without multitexture has only unit 0) and records it as the current unit.
    void SelectTextureUnit(int32_t unit);
    // Texturing needs no glEnable on this platform (a quirk of one driver family elsewhere).
    bool NoTextureEnable() const { return false; }

    // Capabilities, under the names the overrides address them by.
    bool USE_FLOAT_COLOUR_TARGETS_IN_FBOS = false;
    bool CUBEMAP = false;
    bool MULTITEXTURE = false;
    bool MULTISAMPLE = false;
    bool ANISOTROPY = false;
    float MAX_ANISOTROPY = 1.0f;
    int32_t NUM_TEXTURE_UNITS = 1;
    int32_t MAX_TEXTURE_SIZE = 0;
    int32_t MAX_CUBE_MAP_TEXTURE_SIZE = 0;  // 0 without cube maps
    bool PROGRAMS = false;
    bool TEXTURE_COMPRESSION = false;
    bool TEXTURE_FLOAT = false;
    bool NV_TEXTURE_RECT = false;
    bool NV_MULTISAMPLE_FILTER = false;
    bool OCCLUSION_QUERY = false;
    bool FRAMEBUFFER_OBJECT = false;
    bool FRAMEBUFFER_MULTISAMPLE = false;
    bool FRAMEBUFFER_BLIT = false;
    bool TEXTURE_RECT = false;
    bool DEPTH_TEXTURE = false;
    bool VERTEX_BUFFER_OBJECT = false;
    bool NEEDS_FBO_TEXTURE_FLIP = false;
    float DEPTH_PEEL_FUDGE = 1e-7f;
    bool FORCE_PEELING = false;
    int32_t m_fragPosX = 0;
    int32_t m_fragPosY = 0;

    // Extension entry points, named as the GL functions; null until found.
#define QUEN_GL_DECLARE_ENTRY(type, name) type name = nullptr;
    QUEN_GL_ALL_ENTRIES(QUEN_GL_DECLARE_ENTRY)
#undef QUEN_GL_DECLARE_ENTRY

    // Probes again in the current context with the given record (the
    // renderer's own, which may be newer than the one at construction).
    void Init(const CRenderInitOptions& options, const CGfxOverrides& overrides,
              const CRenderTestResults& results);

private:
    void ProbeExtensions();
    void ChooseColourFormat();
    void ApplyOverrides(const CGfxOverrides& overrides);

    int32_t m_vendor = VENDOR_UNKNOWN;
    std::wstring m_versionText;
    int32_t m_major = 0, m_minor = 0, m_release = 0;
    int32_t m_currentTextureUnit = 0;
    bool m_advancedShading = false;
    CRenderInitOptions m_initOptions;
    CRenderTestResults m_testResults;
    bool m_logEncodedDerived = false;
    bool m_derivedValueInAlpha = true;
    GLenum m_derivedTextureFormat = 0;
    GLenum m_edgeWrapMode = GL_REPEAT;
    GLenum m_borderWrapMode = GL_CLAMP;
    GLenum m_mirrorWrapMode = GL_REPEAT;
    int32_t m_textureCoordSets = 1;
    // The two-channel 16-bit format of one vendor exists only with its texture-shader extension.
    bool m_hiloTextures = false;
};

}  // namespace OrvalisSDK
