// Environment package loads on the engine thread: the loader hands the lighting to the
// render engine and the six faces come back to dress the sky box.

#include <vector>

#include "core/reporting/CNullProgressReporter.h"
#include "core/text/Strings.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "scene/graph/CSkyBoxNode.h"
#include "sceneio/environment/CEnvironmentLoader.h"
#include "shaders/CSkyBoxShader.h"
#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

CProgressReporter* ViewEngineImpl::EnvironmentReporter() const
{
    // The fallback is the address of a shared default object, so callers get a reporter to pass on
    // even when none has been set.
    return m_environmentReporter ? m_environmentReporter.Get() : &DefaultProgressReporter;
}

namespace {

// Dresses the sky box with a loaded package's faces; it only ever grows here.
void DressSkyBox(CSkyBoxNode& skyBox, const CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces], float boxSize)
{
    skyBox.SetBoxSide(ViewEngineImpl::EnvironmentSkyBoxSide(skyBox.BoxSide(), boxSize));
    for (int f = 0; f < CEnvironmentLoader::kFaces; ++f) {
        // Each face needs its own shader, because all six canvases go under the same name,
        // "cubeface". The loop index ties a canvas to its face, so the order the loader fills the
        // array in is the order the sky box shows.
        CPtr<CShader> shader(new CSkyBoxShader);
        shader->SetCanvas("cubeface", CPtr<CCanvas>(faces[f]));
        skyBox.SetFaceShader(shader, f);
    }
}

CEnvironmentLoader NewEnvironmentLoader()
{
    return CEnvironmentLoader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
}

}  // namespace

// The sky box is touched only after the loader reports success, so a failed load keeps the faces
// and size it had.
bool ViewEngineImpl::LoadEnvironment(const char* path)
{
    // Cleared before the checks, so an early return leaves an empty reason, not the one from the
    // load before.
    SetEnvironmentLoadReason(std::string());
    if (path == nullptr || !m_skyBox)
        return false;
    CEnvironmentLoader loader = NewEnvironmentLoader();
    CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
    float boxSize = 0.0F;
    const bool loaded =
        loader.LoadFromFile(Utf8ToWide(path), faces, &boxSize, m_renderEngine.get(), EnvironmentReporter());
    // Stored before the result is tested, so the loader's words are kept on both outcomes.
    SetEnvironmentLoadReason(loader.FailureReason());
    if (!loaded)
        return false;
    DressSkyBox(*m_skyBox, faces, boxSize);
    return true;
}

// Follows the same steps as LoadEnvironment, for a package already in memory; a size of zero or
// less is refused before it can form the end of a range.
bool ViewEngineImpl::LoadEnvironmentFromData(const uint8_t* data, int32_t size)
{
    SetEnvironmentLoadReason(std::string());
    if (data == nullptr || size <= 0 || !m_skyBox)
        return false;
    // The loader takes a pointer to a vector it may change, so it gets a copy and the caller's
    // const buffer stays as it was.
    std::vector<unsigned char> bytes(data, data + size);
    CEnvironmentLoader loader = NewEnvironmentLoader();
    CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
    float boxSize = 0.0F;
    const bool loaded =
        loader.LoadFromMemory(&bytes, faces, &boxSize, m_renderEngine.get(), EnvironmentReporter());
    SetEnvironmentLoadReason(loader.FailureReason());
    if (!loaded)
        return false;
    DressSkyBox(*m_skyBox, faces, boxSize);
    return true;
}

}  // namespace OrvalisSDK
