/*
 * Leads from a pool entry through the importer's handle to a canvas, either a private copy or the
 * importer's shared one.
 */
#include "sceneio/materials/VEImagePoolCanvas.h"

#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

CPtr<CCanvas> ImagePoolCanvas::SharedCanvas(const C3DImagePool* imagePool, int entry, int profile) const
{
    // Canvas gives a copy of its own, so tagging it changes no other holder's image.
    CPtr<CCanvas> copy = Canvas(imagePool, entry);
    if (copy && copy->ColourProfile() == 0)
        copy->SetColourProfile(profile);
    return copy;
}

CPtr<CCanvas> VEImagePoolCanvas::SharedCanvas(const C3DImagePool* imagePool, int entry, int profile) const
{
    if (!imagePool || !m_importer)
        return CPtr<CCanvas>();
    return m_importer->SharedCanvas(imagePool->GetImage(entry), profile);
}

CPtr<CCanvas> VEImagePoolCanvas::Canvas(const C3DImagePool* imagePool, int entry) const
{
    if (!imagePool || !m_importer)
        return CPtr<CCanvas>();
    const CPtr<CCanvas> image = m_importer->Canvas(imagePool->GetImage(entry));
    if (!image)
        return CPtr<CCanvas>();
    // The importer's canvas may serve several handles, so the caller gets a clone it can alter.
    return CPtr<CCanvas>(image->Clone());
}

}  // namespace OrvalisSDK
