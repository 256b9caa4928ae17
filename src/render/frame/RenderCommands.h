/*
 * Turns renderer calls into objects that can be queued: a constructor stores the arguments, and
 * Execute later replays them on the CRenderer it is given and returns the result code. Members
 * held by value are snapshots, so what the poster changes after construction does not reach the
 * renderer. Raw pointers to targets and test results refer to live objects instead, which have to
 * exist until the command has run. The add-bucket command is the one that owns its raw pointer.
 */
#pragma once
// The render commands the engine posts: each carries its data by value
// (shared objects through its own CPtr) and calls one renderer operation
// when the drain runs it. Results are ERenderResult codes.

#include <vector>

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderCommand.h"
#include "render/frame/CRenderer.h"
#include "render/frame/CRenderingOptions.h"
#include "render/overlays/CRenderOverlay.h"
#include "scene/camera/CViewDesc.h"
#include "scene/lighting/CLightSource.h"

namespace OrvalisSDK {

// Pointers are enough here. Deleting a bucket or calling a target needs the full type, so those
// bodies are in the .cpp.
class CRenderBucket;
class CRenderTarget;

class CRenderTargetAttachCmd : public CRenderCommand {
public:
    explicit CRenderTargetAttachCmd(CRenderTarget* target) : m_target(target) {}
    int32_t Execute(CRenderer& renderer) override;

private:
    // Not owned; the target must still exist when the command runs. Null is allowed and makes
    // Execute return RENDER_NO_TARGET.
    CRenderTarget* m_target;
};

// Passes the pointer on as it is, null included, and leaves its meaning to the renderer; the
// attach command tests for null itself.
class CRenderSetRenderTargetCmd : public CRenderCommand {
public:
    explicit CRenderSetRenderTargetCmd(CRenderTarget* target) : m_target(target) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.SetRenderTarget(m_target); }

private:
    CRenderTarget* m_target;
};

class CRenderInitCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.Init(); }
};

class CRenderSetViewCmd : public CRenderCommand {
public:
    explicit CRenderSetViewCmd(const CViewDesc& view) : m_view(view) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.SetView(m_view); }

private:
    // A copy, so a view edited after posting affects later commands only.
    CViewDesc m_view;
};

class CRenderOptionsCmd : public CRenderCommand {
public:
    explicit CRenderOptionsCmd(const CRenderingOptions& options) : m_options(options) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.SetRenderingOptions(m_options); }

private:
    // Held as a plain CRenderingOptions, so fields added by a derived options class would be cut
    // off by the copy.
    CRenderingOptions m_options;
};

class CRenderResizedCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.Resized(); }
};

class CRenderPreFrameCmd : public CRenderCommand {
public:
    CRenderPreFrameCmd(bool transparent, int32_t pass) : m_transparent(transparent), m_pass(pass) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.PreFrame(m_transparent, m_pass); }
    // The getters let code that holds the command read its arguments without running it.
    bool Transparent() const { return m_transparent; }
    int32_t Pass() const { return m_pass; }

private:
    bool m_transparent;
    int32_t m_pass;
};

// Sets the projection from the view unless keepProjection, then repaints.
class CRenderRepaintCmd : public CRenderCommand {
public:
    // For example, (false, true, true) leaves the current projection alone and calls
    // Repaint(false, true).
    CRenderRepaintCmd(bool clearColour, bool clearDepth, bool keepProjection)
        : m_clearColour(clearColour), m_clearDepth(clearDepth), m_keepProjection(keepProjection)
    {}
    int32_t Execute(CRenderer& renderer) override;
    bool ClearsColour() const { return m_clearColour; }
    bool ClearsDepth() const { return m_clearDepth; }
    bool KeepsProjection() const { return m_keepProjection; }

private:
    bool m_clearColour, m_clearDepth, m_keepProjection;
};

// The renderer takes the bucket when the command runs; a command deleted
// unrun deletes it.
class CRenderAddBucketCmd : public CRenderCommand {
public:
    // Takes ownership: the caller must not delete the bucket afterwards or give it to a second
    // command.
    explicit CRenderAddBucketCmd(CRenderBucket* bucket) : m_bucket(bucket) {}
    ~CRenderAddBucketCmd() override;
    int32_t Execute(CRenderer& renderer) override;
    // Null after Execute, so inspect the bucket before the command runs.
    const CRenderBucket* Bucket() const { return m_bucket; }

private:
    // Owned from construction until Execute hands it to the renderer.
    CRenderBucket* m_bucket;
};

class CPreRenderOverlayCmd : public CRenderCommand {
public:
    explicit CPreRenderOverlayCmd(const CRenderOverlay& overlay) : m_overlay(overlay) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.BeginOverlay(m_overlay); }

private:
    // Copied, so the caller's overlay may change or go away before the drain reaches this command.
    CRenderOverlay m_overlay;
};

// Names no overlay, so it relies on its place in the queue, after the CPreRenderOverlayCmd it
// closes.
class CPostRenderOverlayCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.EndOverlay(); }
};

class CRenderActivateTargetFramebufferCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.ActivateTargetFramebuffer(); }
};

class CRenderPostFrameCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.PostFrame(); }
};

// Runs the start-up self-test into results (which must outlive the command).
class CDoStartupTestsCmd : public CRenderCommand {
public:
    CDoStartupTestsCmd(CRenderTestResults* results, int32_t width, int32_t height)
        : m_results(results), m_width(width), m_height(height)
    {}
    int32_t Execute(CRenderer& renderer) override
    {
        // The pointer is dereferenced without a test, so it must not be null. The results are
        // filled on the drain's side, and the poster can read them only after the command has run.
        return renderer.RunStartupTests(*m_results, m_width, m_height);
    }

private:
    CRenderTestResults* m_results;
    int32_t m_width, m_height;
};

// Holds its own copy of the results, unlike CDoStartupTestsCmd, so the caller's object need not
// outlive it.
class CRenderSetTestResultsCmd : public CRenderCommand {
public:
    explicit CRenderSetTestResultsCmd(const CRenderTestResults& results) : m_results(results) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.SetTestResults(m_results); }

private:
    CRenderTestResults m_results;
};

// The reflected scene of the mirror buckets filed so far.
class CRenderMirrorCmd : public CRenderCommand {
public:
    CRenderMirrorCmd(bool clearColour, bool clearDepth) : m_clearColour(clearColour), m_clearDepth(clearDepth)
    {}
    // There is no flag to keep the projection as in the repaint command: SetProjection is called
    // before every mirror pass.
    int32_t Execute(CRenderer& renderer) override;

private:
    bool m_clearColour, m_clearDepth;
};

class CRenderDisplayToTargetCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.DisplayToTarget(); }
};

class CUnlockShadersCmd : public CRenderCommand {
public:
    explicit CUnlockShadersCmd(const CPtr<CShaderSet>& shaders) : m_shaders(shaders) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.UnlockShaders(m_shaders); }

private:
    // This reference keeps the shader set alive while the command waits, even if the poster drops
    // its own.
    CPtr<CShaderSet> m_shaders;
};

// Carries only the address: the shader is already gone.
class CShaderDeleteCmd : public CRenderCommand {
public:
    explicit CShaderDeleteCmd(const CShader* shader) : m_shader(shader) {}
    int32_t Execute(CRenderer& renderer) override { return renderer.DeleteShader(m_shader); }

private:
    // Usable as a lookup key only; it must never be dereferenced.
    const CShader* m_shader;
};

class CDeleteResourcesCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override { return renderer.DeleteResources(); }
};

class CSetIrradianceImagesCmd : public CRenderCommand {
public:
    // The array parameter is really a pointer, so the compiler does not check its length: the
    // caller must supply six elements, though single faces are copied as they are.
    explicit CSetIrradianceImagesCmd(const CPtr<CCanvasU8> faces[6]);
    int32_t Execute(CRenderer& renderer) override;

private:
    CPtr<CCanvasU8> m_faces[6];
};

// Carries the six faces of one level, so a chain of levels takes one command per level.
class CSetReflectionImagesCmd : public CRenderCommand {
public:
    CSetReflectionImagesCmd(int32_t level, const CPtr<CCanvasU8> faces[6]);
    int32_t Execute(CRenderer& renderer) override;

private:
    int32_t m_level;
    CPtr<CCanvasU8> m_faces[6];
};

class CSetSpectrumImageCmd : public CRenderCommand {
public:
    CSetSpectrumImageCmd(int32_t index, const CPtr<CCanvasU8>& image) : m_index(index), m_image(image) {}
    int32_t Execute(CRenderer& renderer) override;

private:
    // Passed on without a range check here.
    int32_t m_index;
    CPtr<CCanvasU8> m_image;
};

class CSetPointSourceLightsCmd : public CRenderCommand {
public:
    explicit CSetPointSourceLightsCmd(const CSphericalLightSourceList& lights) : m_lights(lights) {}
    int32_t Execute(CRenderer& renderer) override;

private:
    // The whole list is copied and handed over in one call; an empty list is passed on like any
    // other.
    CSphericalLightSourceList m_lights;
};

}  // namespace OrvalisSDK
