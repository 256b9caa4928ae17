#pragma once
// CColourTransform: a transform from one colour profile to another with a rendering
// intent. It owns copies of both profiles and the platform transform, which refers to
// them; it is valid only when both profiles were valid and the platform joined them.

#include "imaging/colour/CColourProfile.h"

#include <memory>

namespace OrvalisSDK {

namespace Platform {
struct IccTransform;
}

class CColourTransform {
public:
    // Intent 2 relative colorimetric, 3 saturation, 4 absolute colorimetric, any other
    // perceptual. Null or invalid profiles leave the transform invalid, without copies.
    CColourTransform(const CColourProfile* source, const CColourProfile* destination, int intent);
    CColourTransform(const CColourTransform&) = delete;
    CColourTransform& operator=(const CColourTransform&) = delete;
    ~CColourTransform();

    // Drops both profile copies and the platform transform; the transform is then invalid.
    void Release();

    bool IsValid() const { return m_valid; }
    // From the profile copies while valid, else 0.
    int InputSpace() const;
    int InputChannels() const;
    int OutputSpace() const;
    int OutputChannels() const;
    // The source copy (null while invalid).
    const CColourProfile* SourceProfile() const { return m_source.get(); }
    Platform::IccTransform* Handle() const { return m_transform; }
    // The ICC rendering intent (0 perceptual, 1 relative colorimetric, 2 saturation,
    // 3 absolute colorimetric) the transform renders with.
    int RenderingIntent() const;

    // The ICC rendering intent of an engine intent code.
    static int IccIntentFor(int intent);

private:
    std::unique_ptr<CColourProfile> m_source;
    std::unique_ptr<CColourProfile> m_destination;
    Platform::IccTransform* m_transform = nullptr;
    bool m_valid = false;
};

}  // namespace OrvalisSDK
