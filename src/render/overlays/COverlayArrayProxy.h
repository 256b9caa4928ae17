#pragma once
// A view on one of the render engine's overlay lists: proxies handed out by
// the engine share its list, so changes through them change what the engine
// draws. Not locked: callers serialise changes with rendering.

#include <cstdint>
#include <vector>

#include "core/memory/CPtr.h"
#include "render/overlays/CRenderOverlay.h"

namespace OrvalisSDK {

using COverlayArray = std::vector<CRenderOverlay>;

class COverlayArrayProxy {
public:
    // A null list is reported ("m_overlays"); such a proxy is empty and
    // ignores changes.
    explicit COverlayArrayProxy(const CPtr<COverlayArray>& overlays);

    uint32_t Size() const;
    const CRenderOverlay& At(uint32_t index) const { return (*m_overlays)[index]; }
    // Index of the first equal overlay (same shader), -1 when none.
    int32_t IndexOf(const CRenderOverlay& overlay) const;
    // An index out of range is reported ("idx < Size()") and changes nothing.
    void RemoveAt(uint32_t index);
    // Removes the first equal overlay; nothing when none.
    void Remove(const CRenderOverlay& overlay);
    // Inserts before index (index = Size() appends) and answers the position
    // of the inserted overlay. An index beyond Size() is reported
    // ("idx <= Size()"), changes nothing and answers -1.
    int32_t InsertAt(const CRenderOverlay& overlay, uint32_t index);

private:
    CPtr<COverlayArray> m_overlays;
};

}  // namespace OrvalisSDK
