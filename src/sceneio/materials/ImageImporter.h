#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "sceneio/materials/CImageBudget.h"
#include "threedio/materials/C3DImageWrapper.h"

namespace OrvalisSDK {

// Decodes the JPEG and PNG images a model file names into canvases kept under numbers (from 1,
// never reused while the importer lives; 0 means none, and is what a failed decode gives). Images a material export hands over may
// also be float canvases. Used on one thread at a time.
class ImageImporter : public C3DImageWrapper {
public:
    // The textures decode within the image limits current when the importer is made or cleared.
    ImageImporter();
    ~ImageImporter() override = default;

    ImageHandle DecodeImage(C3DDataSource* source, const char* extension) override;
    void ReleaseImage(ImageHandle image) override;
    const char* DecodeFailure() const override { return m_failure.empty() ? nullptr : m_failure.c_str(); }

    // The 8-bit image under id; empty for none and for a float image.
    CPtr<CCanvasU8> Get(ImageHandle id) const;
    // The image under id whatever its element type, or empty.
    CPtr<CCanvas> Canvas(ImageHandle id) const;
    // The image under id for reading only, tagged with colour profile profile
    // when it carries none: one canvas for every handle of one decoded image,
    // so the materials that name one texture file share it. Empty for none.
    CPtr<CCanvas> SharedCanvas(ImageHandle id, int profile);
    // Images decoded since the importer was made, failed decodes included (files served from
    // the decoded-file table, or answered from the failed-file table, not counted).
    std::uint64_t DecodeCount() const { return m_decodes; }
    // Forgets every image and every failure and starts a new load: its decoded bytes count
    // from 0.
    void Clear();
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

    // A file that gave no image gives none again within the load, for the same reason: a model
    // may name one texture in every map of every material, and a file that inflates whole before
    // it fails would otherwise cost its whole decode at each naming.
    struct CFailedFile {
        std::uint64_t size = 0;
        std::string failure;
    };

    std::uint32_t m_nextId = 1;
    // Why the last DecodeImage gave 0 (empty when it gave an image).
    std::string m_failure;
    // What the images of this load may still decode to; a file decoded once counts once.
    CImageBudget m_budget;
    std::map<ImageHandle, CPtr<CCanvas>> m_images;
    std::map<std::string, CDecodedFile> m_decodedFiles;
    std::map<std::string, CFailedFile> m_failedFiles;
    std::map<ImageHandle, std::string> m_fileOf;
    // Tagged copies by decoded image and profile; the decoded image is held so
    // its address names no other image while its copy is listed.
    struct CTagged {
        CPtr<CCanvas> decoded;
        CPtr<CCanvas> copy;
    };
    std::map<std::pair<const CCanvas*, int>, CTagged> m_tagged;
    std::uint64_t m_decodes = 0;
};

}  // namespace OrvalisSDK
