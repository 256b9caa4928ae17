#pragma once

#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

class C3DDataSource;

// Why a file a model names is not opened when the name leads out of the model's folder or
// package.
extern const char* const kTextureOutsideModel;

// Decodes the open source with the pool's wrapper, the extension taken from name. When that
// gives no image, name is noted as unusable with the reason the wrapper gives. The handle, or 0.
C3DImagePool::ImageHandle DecodeTexture(C3DImagePool* pool, C3DDataSource* image, const char* name);

// Opens fileName through from's OpenRelative, decodes it with DecodeTexture and adds it to the
// pool under fileName as written. The new id (a failed decode still gets one, holding image 0),
// or -1 without a pool or when the file does not open; every failure is noted in the pool.
int LoadTextureIntoPool(C3DImagePool* pool, C3DDataSource* from, const char* fileName);

}  // namespace OrvalisSDK
