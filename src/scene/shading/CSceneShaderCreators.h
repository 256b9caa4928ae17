#pragma once
// Where the scene gets the shaders of its fixed nodes. The concrete shader
// classes live in a layer above the scene, so that layer installs creators
// here (once, at start-up) and the scene asks through them. An unset creator
// yields an empty pointer; callers carry on without a shader.

#include "core/memory/CPtr.h"

namespace OrvalisSDK {

class CShader;

class CSceneShaderCreators {
public:
    using Creator = CPtr<CShader> (*)();

    // Null uninstalls. Safe against concurrent use of the creators.
    static void SetMirrorCreator(Creator creator);
    static void SetSkyBoxCreator(Creator creator);

    // A new mirror-floor shader, or an empty pointer when none is installed.
    static CPtr<CShader> CreateMirrorShader();
    // A new sky-box face shader, or an empty pointer when none is installed.
    static CPtr<CShader> CreateSkyBoxShader();

    CSceneShaderCreators() = delete;
};

}  // namespace OrvalisSDK
