#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "threedio/materials/C3DImageWrapper.h"

namespace OrvalisSDK {

// Decodes the JPEG and PNG images a model file names into canvases kept under numbers (from 1,
// never reused while the importer lives; 0 means none, and is what a failed decode gives). Images a material export hands over may
// also be float canvases. Used on one thread at a time.
class ImageImporter : public C3DImageWrapper {
public:
    ImageImporter() = default;
    ~ImageImporter() override = default;

    ImageHandle DecodeImage(C3DDataSource* source, const char* extension) override;
    void ReleaseImage(ImageHandle image) override;
    const char* DecodeFailure() const override { return m_failure; }

    // The 8-bit image under id; empty for none and for a float image.
    CPtr<CCanvasU8> Get(ImageHandle id) const;
    // The image under id whatever its element type, or empty.
    CPtr<CCanvas> Canvas(ImageHandle id) const;
    void Clear()
    {
        m_images.clear();
        m_decodedFiles.clear();
        m_fileOf.clear();
    }
    // Keeps an image made by the caller under the next number and returns it.
    ImageHandle Adopt(const CPtr<CCanvas>& image)
    {
        const ImageHandle id = m_nextId++;
        m_images[id] = image;
        return id;
    }

private:
    // A file decoded once serves every handle asked for it while any of them lives: a model
    // names one texture in many places, each place getting a handle of its own.
    struct CDecodedFile {
        std::uint64_t size = 0;
        CPtr<CCanvas> image;
        std::size_t handles = 0;
    };

    std::uint32_t m_nextId = 1;
    // Why the last DecodeImage gave 0 (null when it gave an image).
    const char* m_failure = nullptr;
    std::map<ImageHandle, CPtr<CCanvas>> m_images;
    std::map<std::string, CDecodedFile> m_decodedFiles;
    std::map<ImageHandle, std::string> m_fileOf;
};

}  // namespace OrvalisSDK
