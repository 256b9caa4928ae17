#pragma once

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvas.h"
#include "sceneio/materials/ImageImporter.h"

namespace OrvalisSDK {

class C3DImagePool;

// Turns an image-pool entry of an import into a canvas.
class ImagePoolCanvas {
public:
    virtual ~ImagePoolCanvas() = default;
    // A fresh copy of the entry's decoded image, or an empty pointer.
    virtual CPtr<CCanvas> Canvas(const C3DImagePool* imagePool, int entry) const = 0;
    // The entry's image for reading only, tagged with colour profile profile
    // when it carries none; callers must not change it, as it may be shared
    // by every entry of one image. Here: a tagged fresh copy.
    virtual CPtr<CCanvas> SharedCanvas(const C3DImagePool* imagePool, int entry, int profile) const;
};

// The pool canvas over the engine's image importer (shared).
class VEImagePoolCanvas : public ImagePoolCanvas {
public:
    explicit VEImagePoolCanvas(const CPtr<ImageImporter>& importer) : m_importer(importer) {}
    CPtr<CCanvas> Canvas(const C3DImagePool* imagePool, int entry) const override;
    // One canvas for every entry of one decoded image (ImageImporter::SharedCanvas).
    CPtr<CCanvas> SharedCanvas(const C3DImagePool* imagePool, int entry, int profile) const override;

private:
    CPtr<ImageImporter> m_importer;
};

}  // namespace OrvalisSDK
