#pragma once

#include "threedio/materials/C3DImageWrapper.h"

namespace OrvalisSDK {

// The images of one import by small ids (from 1, never reused), decoded through the wrapper.
class C3DImagePool : public C3DNonCopyable {
public:
    using ImageHandle = C3DImageWrapper::ImageHandle;

    virtual C3DImageWrapper* GetImageWrapper() const = 0;
    virtual int AddImage(ImageHandle image, const char* name) = 0;
    virtual bool GetImageFlag(int id) const = 0;
    virtual void SetImageFlag(int id, bool value) = 0;
    // Takes the entry out and hands its image to the caller (not released).
    virtual ImageHandle RemoveImage(int id) = 0;
    virtual ImageHandle GetImage(int id) const = 0;
    virtual const char* GetImageName(int id) const = 0;
    // Texture files a material names that could not be opened or decoded, each listed once in
    // the order first met, so the load can say which ones are drawn in a colour instead. why
    // says what was wrong in a few words where that is known (null or empty otherwise).
    virtual void NoteUnusableImage(const char* name, const char* why) = 0;
    // Any other file the model names that could not be read (kind says which, in a few words:
    // "material library", "referenced document"), listed with the texture files, the same way.
    virtual void NoteUnreadFile(const char* kind, const char* name, const char* why) = 0;
    virtual unsigned NumUnusableImages() const = 0;
    virtual const char* GetUnusableImageName(unsigned index) const = 0;
    // The why noted with the name, "" when none was given.
    virtual const char* GetUnusableImageReason(unsigned index) const = 0;
    // The kind noted with the name: "texture file" for the images.
    virtual const char* GetUnusableImageKind(unsigned index) const = 0;
};

}  // namespace OrvalisSDK
