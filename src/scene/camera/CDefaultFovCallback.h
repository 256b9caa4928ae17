#pragma once
// Where a camera controller gets the field of view it fits a view with. The
// only source the system has is the view's own current value, so fitting
// keeps the field of view the user last chose.

#include "scene/camera/CViewDesc.h"

namespace OrvalisSDK {

struct CDefaultFovCallback {
    class CCallerBase {
    public:
        virtual ~CCallerBase() = default;
        virtual float GetFov() = 0;
    };

    // Reads the current field of view of a view the caller keeps alive.
    struct CGetExistingFov {
        const CViewDesc* view;
        float operator()() const { return view->Fov(); }
    };

    template <class Source>
    class CCaller : public CCallerBase {
    public:
        explicit CCaller(const Source& source) : m_source(source) {}
        float GetFov() override { return m_source(); }

    private:
        Source m_source;
    };
};

}  // namespace OrvalisSDK
