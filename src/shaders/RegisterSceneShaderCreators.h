#pragma once
// Installs the shaders layer's creators for the scene's fixed nodes (mirror
// floor, sky-box faces) in CSceneShaderCreators, and for the shaders the
// render engine draws with itself (overlays, depth-only, plain colour) in
// CRenderShaderCreators. Called once at start-up by
// the viewer, and by tests that build those nodes with real shaders.

namespace OrvalisSDK {

void RegisterSceneShaderCreators();

}  // namespace OrvalisSDK
