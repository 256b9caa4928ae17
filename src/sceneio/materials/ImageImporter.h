#pragma once

#include <cstdint>
#include <map>

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "threedio/materials/C3DImageWrapper.h"

namespace OrvalisSDK {

// Decodes the JPEG and PNG images a model file names into canvases kept under numbers (from 1,
// never reused while the importer lives; 0 means none). Used on one thread at a time.
class ImageImporter : public C3DImageWrapper {
public:
    ImageImporter() = default;
    ~ImageImporter() override = default;

    ImageHandle DecodeImage(C3DDataSource* source, const char* extension) override;
    void ReleaseImage(ImageHandle image) override;

    CPtr<CCanvasU8> Get(ImageHandle id) const;
    void Clear() { m_images.clear(); }
    // Keeps an image made by the caller under the next number and returns it.
    ImageHandle Adopt(const CPtr<CCanvasU8>& image)
    {
        const ImageHandle id = m_nextId++;
        m_images[id] = image;
        return id;
    }

private:
    std::uint32_t m_nextId = 1;
    std::map<ImageHandle, CPtr<CCanvasU8>> m_images;
};

}  // namespace OrvalisSDK
