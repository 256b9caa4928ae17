#pragma once
// CColourProfile: one opened ICC profile with its description, colour space and channel
// count, and the profile sources the colour engine uses (sRGB, the display's profile,
// the built-in CMYK printing profile, memory, files). A profile owns its platform handle
// and closes it when destroyed; copies open handles of their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CTgxArchive;

namespace Platform {
struct IccProfile;
}

using ColourProfileHandle = Platform::IccProfile*;

// Largest profile accepted from memory, files, archives or the display (the biggest
// real-world CMYK profiles are a few megabytes).
constexpr std::size_t kMaxColourProfileBytes = std::size_t(32) << 20;

// Most characters of a profile's description that are kept.
constexpr std::size_t kMaxProfileDescription = 512;

// Colour space code of a header signature ("RGB ", "CMYK", "5CLR", ...); channels
// receives the space's channel count. Unknown signatures give 0 and 0.
int ColourSpaceFromName(const std::wstring& name, int& channels);

class CColourProfile {
public:
    // An empty profile: no handle, no description, space and channels 0.
    CColourProfile();
    // Takes ownership of the handle (null allowed) and reads its description and space.
    explicit CColourProfile(ColourProfileHandle handle);
    // An independent handle on the same profile bytes.
    CColourProfile(const CColourProfile& other);
    CColourProfile& operator=(const CColourProfile&) = delete;
    virtual ~CColourProfile();

    // A query every profile answers with 0.
    virtual int ProfileKind() const { return 0; }
    // The profile record: version 1, byte length, the profile bytes (1, 0 when empty).
    virtual void Save(CTgxArchive& archive) const;
    // Reads the record and opens its bytes. False for an empty or unusable record and for
    // a length beyond kMaxColourProfileBytes or beyond what the archive holds; archive
    // read errors propagate.
    virtual bool Load(CTgxArchive& archive);

    // Replaces the profile with one opened from the bytes; description, space and
    // channels come from it. Answers whether the profile is valid (false, and empty,
    // without bytes or with a length outside 128..kMaxColourProfileBytes).
    bool Open(const void* bytes, std::size_t length);

    // Same description and same colour space.
    bool operator==(const CColourProfile& other) const;
    bool operator!=(const CColourProfile& other) const { return !(*this == other); }

    const std::wstring& Description() const { return m_description; }
    int ColourSpace() const { return m_space; }
    int Channels() const { return m_channels; }
    ColourProfileHandle Handle() const { return m_handle; }
    // A handle that passes the platform's validity test.
    bool IsValid() const;
    // The profile serialised; empty for an empty profile.
    std::vector<std::uint8_t> Bytes() const;

private:
    void Close();
    void ReadFacts();

    std::wstring m_description;
    int m_space = 0;
    int m_channels = 0;
    ColourProfileHandle m_handle = nullptr;
};

// Platform openers: a validated handle (owned by the caller) or null.
ColourProfileHandle OpenProfileFromMemory(const void* bytes, std::size_t length);
// A buffer whose length is the big-endian word at its start (the header's size field);
// available is how many bytes the buffer really holds, and the size field must fit in it.
ColourProfileHandle OpenProfileFromBuffer(const void* buffer, std::size_t available);
// A name without '/' or '\' is looked up in the system's profile folder; any other name
// is a path. Files larger than kMaxColourProfileBytes are refused unread.
ColourProfileHandle OpenSystemProfile(const std::wstring& name);
ColourProfileHandle OpenSRGBProfile();
// The display's profile, or the sRGB profile when the display publishes none.
ColourProfileHandle OpenMonitorProfile();
// The header's data colour space signature, "NONE" for a null handle.
std::wstring ProfileColourSpaceName(ColourProfileHandle handle);
// The description text, empty when there is none (see DescriptionFromTag).
std::wstring ProfileDescription(ColourProfileHandle handle);
// The profile's size in bytes as its header gives it; 0 for a null handle.
std::uint32_t ProfileSize(ColourProfileHandle handle);

// Profile sources: always a profile, with a null handle when nothing could be opened.
std::unique_ptr<CColourProfile> NewSRGBProfile();
std::unique_ptr<CColourProfile> NewMonitorProfile();
std::unique_ptr<CColourProfile> NewEmbeddedCMYKProfile();

}  // namespace OrvalisSDK
