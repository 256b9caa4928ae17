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
};

// The pool canvas over the engine's image importer (shared).
class VEImagePoolCanvas : public ImagePoolCanvas {
public:
    explicit VEImagePoolCanvas(const CPtr<ImageImporter>& importer) : m_importer(importer) {}
    CPtr<CCanvas> Canvas(const C3DImagePool* imagePool, int entry) const override;

private:
    CPtr<ImageImporter> m_importer;
};

}  // namespace OrvalisSDK
