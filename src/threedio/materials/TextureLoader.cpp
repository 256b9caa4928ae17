#include "threedio/materials/TextureLoader.h"

#include "threedio/io/C3DDataSource.h"
#include "threedio/io/TextUtilities.h"

namespace OrvalisSDK {

const char* const kTextureOutsideModel = C3DDataSource::kOutsideModel;

C3DImagePool::ImageHandle DecodeTexture(C3DImagePool* pool, C3DDataSource* image, const char* name)
{
    C3DImageWrapper* wrapper = pool ? pool->GetImageWrapper() : nullptr;
    if (!pool || !image || !image->IsOpen()) {
        if (pool)
            pool->NoteUnusableImage(name, image ? image->OpenFailure().c_str() : nullptr);
        return 0;
    }
    // The type goes by the file opened: the name as written may still hold escapes ("%2Epng").
    const char* opened = image->GetPath();
    const char* extension = GetFileExtension(opened ? opened : name);
    const C3DImagePool::ImageHandle handle =
        wrapper ? wrapper->DecodeImage(image, extension ? extension : "") : 0;
    if (handle == 0)
        pool->NoteUnusableImage(name, wrapper ? wrapper->DecodeFailure() : nullptr);
    return handle;
}

int LoadTextureIntoPool(C3DImagePool* pool, C3DDataSource* from, const char* fileName)
{
    if (!pool || !from || !fileName)
        return -1;
    C3DDataSource* image = from->OpenRelative(fileName);
    if (!image) {
        // Only the source knows why: a file source refuses a name that leads out of its
        // folder, a container has no entry of that name, a buffer in memory has no folder.
        pool->NoteUnusableImage(fileName, from->RelativeFailure(fileName).c_str());
        return -1;
    }
    int id = -1;
    if (image->IsOpen())
        id = pool->AddImage(DecodeTexture(pool, image, fileName), fileName);
    else
        pool->NoteUnusableImage(fileName, image->OpenFailure().c_str());
    from->ReleaseRelative(image);
    return id;
}

}  // namespace OrvalisSDK
