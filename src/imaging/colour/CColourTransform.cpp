/*
 * Builds a platform colour transform between private copies of two profiles. The constructor does
 * all the work and sets m_valid last; the space and channel queries depend on that flag. Release
 * undoes everything and also serves as the destructor's body.
 */
#include "imaging/colour/CColourTransform.h"

#include "platform/LcmsColour.h"

namespace OrvalisSDK {

// Codes 2, 3 and 4 map to ICC 1, 2 and 3; 1, negative and unknown codes become perceptual.
int CColourTransform::IccIntentFor(int intent)
{
    switch (intent) {
    case 2: return static_cast<int>(Platform::IccIntent::RelativeColorimetric);
    case 3: return static_cast<int>(Platform::IccIntent::Saturation);
    case 4: return static_cast<int>(Platform::IccIntent::AbsoluteColorimetric);
    default: return static_cast<int>(Platform::IccIntent::Perceptual);
    }
}

CColourTransform::CColourTransform(const CColourProfile* source, const CColourProfile* destination,
                                   int intent)
{
    if (!source || !destination || !source->IsValid() || !destination->IsValid())
        return;
    // Copies let the caller destroy its own profiles while the transform lives.
    m_source = std::make_unique<CColourProfile>(*source);
    m_destination = std::make_unique<CColourProfile>(*destination);
    m_transform = Platform::IccCreateTransform(m_source->Handle(), m_destination->Handle(),
                                               static_cast<Platform::IccIntent>(IccIntentFor(intent)));
    m_valid = m_transform != nullptr;
}

CColourTransform::~CColourTransform()
{
    Release();
}

void CColourTransform::Release()
{
    // The platform transform refers to the copies: it goes first.
    Platform::IccDeleteTransform(m_transform);
    // Cleared so that the destructor does not delete it again after an explicit Release.
    m_transform = nullptr;
    m_source.reset();
    m_destination.reset();
    m_valid = false;
}

int CColourTransform::InputSpace() const
{
    return m_valid ? m_source->ColourSpace() : 0;
}

int CColourTransform::InputChannels() const
{
    return m_valid ? m_source->Channels() : 0;
}

int CColourTransform::OutputSpace() const
{
    return m_valid ? m_destination->ColourSpace() : 0;
}

int CColourTransform::OutputChannels() const
{
    return m_valid ? m_destination->Channels() : 0;
}

int CColourTransform::RenderingIntent() const
{
    // Answers in ICC numbering, so the result must not be passed back as a constructor intent.
    return static_cast<int>(Platform::IccTransformIntent(m_transform));
}

}  // namespace OrvalisSDK
