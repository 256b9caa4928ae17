#pragma once

namespace OrvalisSDK {

class C3DDataSource;
class C3DImagePool;

// Opens fileName through from's OpenRelative, decodes it with the pool's wrapper and adds it
// to the pool under fileName as written. The new id (a failed decode still gets one, holding
// image 0), or -1 without a pool or when the file does not open.
int LoadTextureIntoPool(C3DImagePool* pool, C3DDataSource* from, const char* fileName);

}  // namespace OrvalisSDK
