#include "threedio/materials/TextureLoader.h"

#include "threedio/io/C3DDataSource.h"
#include "threedio/io/TextUtilities.h"
#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

int LoadTextureIntoPool(C3DImagePool* pool, C3DDataSource* from, const char* fileName)
{
    if (!pool || !from || !fileName)
        return -1;
    C3DDataSource* image = from->OpenRelative(fileName);
    if (!image) {
        pool->NoteUnusableImage(fileName);
        return -1;
    }
    int id = -1;
    if (image->IsOpen()) {
        const char* extension = GetFileExtension(fileName);
        C3DImageWrapper* wrapper = pool->GetImageWrapper();
        const C3DImagePool::ImageHandle handle =
            wrapper ? wrapper->DecodeImage(image, extension ? extension : "") : 0;
        id = pool->AddImage(handle, fileName);
        if (handle == 0)
            pool->NoteUnusableImage(fileName);
    } else {
        pool->NoteUnusableImage(fileName);
    }
    from->ReleaseRelative(image);
    return id;
}

}  // namespace OrvalisSDK
