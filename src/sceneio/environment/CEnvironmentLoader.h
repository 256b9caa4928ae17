#pragma once
// Reads an environment package (a crypt file collection inside an enciphered archive, from
// a file or from bytes the host hands over): hands the irradiance faces, the five
// reflection levels, the spectrum image and the point lights to the render engine as they
// load, and gives the caller the six sky-box faces and the sky-box size. The view engine
// makes one loader per environment load on its engine thread.
//
// The loader shares its two image decoders; the collection and its archive live only for
// the call that opened them. The images of one package decode within the image limits
// (CImageLimits) current when the load begins: the cube-map face side, and the package's
// bytes, shared evenly by the faces still to come (a JPEG face past its share is decoded at a
// fraction of its size). Each load carries an allowance of its own (CLoadAllowance): the bytes
// its members unpack to and the work its faces take to decode are bounded for the package as a
// whole. Text members are read only up to 1 MB. A load that fails says why (FailureReason).

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/ImageLoader.h"
#include "scene/lighting/CLightSource.h"
#include "sceneio/materials/CImageBudget.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

class CFileCollection;
class CProgressReporter;
class CRenderEngine;
class CTgxBinaryArchive;

class CEnvironmentLoader {
public:
    static constexpr int kFaces = 6;
    static constexpr int kBlurLevels = 5;
    // The JPEG faces of a package: sky box, irradiance and the blur levels.
    static constexpr int kPackageFaces = kFaces * (2 + kBlurLevels);
    // The sky-box side when the package names none (or none that is finite and positive).
    static constexpr float kDefaultBoxSize = 20000.0f;
    // The thumbnail made from the xneg face fits in this square.
    static constexpr std::uint32_t kThumbnailSide = 100;

    CEnvironmentLoader(const CPtr<ImageLoader>& jpegLoader, const CPtr<ImageLoader>& pngLoader);

    // Every load below: faces receives the six sky-box faces (xpos, xneg, ypos, yneg, zpos,
    // zneg), boxSize (may be null) the sky-box size; engine (may be null: nothing is
    // posted) receives the lighting; reporter (may be null) steps through nine ninths and
    // is finished at the end unless the loading threw, when it is aborted instead.

    // False for a file that cannot be opened or is no package (the reporter untouched), and
    // for a package that does not load whole. A file that does not open at all leaves the
    // failure reason empty: the caller describes the file (absent, a folder, unreadable).
    bool LoadFromFile(const std::wstring& path, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                      CRenderEngine* engine, CProgressReporter* reporter);
    // The same over bytes in memory, which must outlive the call.
    bool LoadFromMemory(std::vector<unsigned char>* bytes, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                        CRenderEngine* engine, CProgressReporter* reporter);
    // The same over an open collection. True when the faces, the irradiance, the last blur
    // level, the spectrum, the light file and a thumbnail all loaded; the parts posted
    // before a failure stay with the engine. A member that cannot be read at all (damaged, past
    // what the load may unpack, a text member past 1 MB) fails the load there.
    bool Load(CFileCollection& collection, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
              CRenderEngine* engine, CProgressReporter* reporter);

    // The six faces "<prefix>_<face>.<extension>" (or "<face>.<extension>" without
    // prefix), each decoded as JPEG and tagged sRGB, within an even share of the bytes the
    // package has left for the faces still to come. Stops extracting at the first face that is
    // absent or does not decode (false); reports (i, 6) after every face.
    bool LoadCubeFaces(CPtr<CCanvasU8> faces[kFaces], CFileCollection& collection, const std::wstring& prefix,
                       const std::wstring& extension, CProgressReporter* reporter);
    // The member decoded as PNG and tagged sRGB; empty when absent or undecodable.
    CPtr<CCanvasU8> LoadPng(CFileCollection& collection, const std::wstring& name);

    // The light file's text (ASCII): lines split at line breaks with the white space around them;
    // comment lines ("#" first) and blank lines dropped; then a number that is not used,
    // the light count N, and N lines of seven fields (x, y, z, three floats, an unsigned
    // integer) separated by commas or white space. A count beyond the lines present, a
    // line of another field count or a field that does not convert gives false.
    static bool ParsePointLights(const std::string& text, CSphericalLightSourceList* list);

    // Member names: "<face>.<extension>", or "<prefix>_<face>.<extension>".
    static std::wstring FaceMemberName(int face, const std::wstring& prefix, const std::wstring& extension);
    // "cubic_blur_00" to "cubic_blur_08" for levels 0 to 4.
    static std::wstring BlurPrefix(int level);

    // The package's "thumbnail.png", or the xneg face fitted into 100 x 100; set by a
    // successful load and kept with the loader.
    const CPtr<CCanvasU8>& Thumbnail() const { return m_thumbnail; }
    // Why the last load failed, as a clause naming the member or face and why ("the face
    // xpos.jpg cannot be decoded: it is not a JPEG image that can be decoded"); empty after a
    // load that succeeded or a file that did not open.
    const std::string& FailureReason() const { return m_reason; }

private:
    static CImageBudget PackageBudget();
    bool LoadFromArchive(CTgxBinaryArchive* archive, CPtr<CCanvasU8> faces[kFaces], float* boxSize,
                         CRenderEngine* engine, CProgressReporter* reporter);
    // Keeps reason as the load's failure reason unless it has one.
    void Fail(const std::string& reason);
    // The member's bytes: false when the package has none of that name. A member longer than
    // maxBytes (0: any length), damaged, or past what the load may unpack keeps the reason and
    // throws: it fails the whole load.
    bool ExtractMember(CFileCollection& collection, const std::wstring& name,
                       std::vector<unsigned char>& bytes, std::uint32_t maxBytes = 0);
    // The bytes decoded with loader (a format decoder) within the package's budget: a face
    // within the face side and share of what is left, another image (share 0) within what is
    // left; tagged sRGB. On failure the step's failure says why, what naming the image.
    CPtr<CCanvasU8> DecodeMember(ImageLoader* loader, const char* format, const std::string& what,
                                 const std::vector<unsigned char>& bytes, std::uint64_t share);
    // "boxSizeMM.txt" as one number into *out (0 on failure). False with a null out, an
    // absent member, text that does not convert, or a size that is not finite and positive.
    bool ReadBoxSize(float* out, CFileCollection& collection);
    // The light file member appended to list; false with the step's failure set when it is
    // absent or does not parse whole (see ParsePointLights).
    bool ReadLights(CSphericalLightSourceList& list, CFileCollection& collection);

    CPtr<ImageLoader> m_jpegLoader;
    CPtr<ImageLoader> m_pngLoader;
    CPtr<CCanvasU8> m_thumbnail;
    CImageBudget m_budget;
    int m_facesLeft = kPackageFaces;  // faces the package's bytes are still shared by
    std::string m_reason;             // why the last load failed
    std::string m_stepFailure;        // why the last step (a cube, an image, the lights) failed
};

}  // namespace OrvalisSDK
