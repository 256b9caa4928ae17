#include "sceneio/materials/VEImagePoolCanvas.h"

#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

CPtr<CCanvas> VEImagePoolCanvas::Canvas(const C3DImagePool* imagePool, int entry) const
{
    if (!imagePool || !m_importer)
        return CPtr<CCanvas>();
    const CPtr<CCanvas> image = m_importer->Canvas(imagePool->GetImage(entry));
    if (!image)
        return CPtr<CCanvas>();
    return CPtr<CCanvas>(image->Clone());
}

}  // namespace OrvalisSDK
