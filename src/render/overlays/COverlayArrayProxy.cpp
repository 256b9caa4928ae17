/*
 * Edits a shared vector of overlays in place, finding entries by handle equality and keeping the
 * order of the others. A null list counts as size 0, so searches find nothing in it.
 */
#include "render/overlays/COverlayArrayProxy.h"

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

COverlayArrayProxy::COverlayArrayProxy(const CPtr<COverlayArray>& overlays) : m_overlays(overlays)
{
    QUEN_ASSERT(m_overlays);
}

uint32_t COverlayArrayProxy::Size() const
{
    return m_overlays ? static_cast<uint32_t>(m_overlays->size()) : 0;
}

int32_t COverlayArrayProxy::IndexOf(const CRenderOverlay& overlay) const
{
    for (uint32_t i = 0; i < Size(); ++i)
        if ((*m_overlays)[i] == overlay)
            return static_cast<int32_t>(i);
    return -1;
}

void COverlayArrayProxy::RemoveAt(uint32_t idx)
{
    if (!QUEN_ASSERT(idx < Size()))
        return;
    m_overlays->erase(m_overlays->begin() + idx);
}

// A null list needs no test of its own here, since IndexOf then answers -1.
void COverlayArrayProxy::Remove(const CRenderOverlay& overlay)
{
    const int32_t index = IndexOf(overlay);
    if (index >= 0)
        m_overlays->erase(m_overlays->begin() + index);
}

int32_t COverlayArrayProxy::InsertAt(const CRenderOverlay& overlay, uint32_t idx)
{
    // With a null list index 0 still passes the range test (0 <= 0), so the pointer is tested as
    // well.
    if (!QUEN_ASSERT(idx <= Size()) || !m_overlays)
        return -1;
    // Inserting may move the elements, so a reference from At() must not be kept across it.
    const auto inserted = m_overlays->insert(m_overlays->begin() + idx, overlay);
    return static_cast<int32_t>(inserted - m_overlays->begin());
}

}  // namespace OrvalisSDK
