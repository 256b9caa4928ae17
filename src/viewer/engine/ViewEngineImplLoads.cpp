// Model and environment loads: the host's queuing calls and their engine-thread work.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/tags/ExpressionParser.h"
#include "core/text/Strings.h"
#include "render/frame/CRenderEngine.h"
#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"
#include "scene/camera/ViewSetupData.h"
#include "scene/graph/CBoundingBoxVisitor.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/graph/CGlobalShaderVisitor.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/ImageImporter.h"
#include "sceneio/materials/ShaderMaker.h"
#include "viewer/engine/VELoadEnvironmentCmd.h"
#include "viewer/engine/VELoadEnvironmentFromDataCmd.h"
#include "viewer/engine/VELoadModelFromDiskCmd.h"
#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

namespace {

constexpr double kTableReflectionOpacity = 0.5;
// Used twice by DoLoadModelFromDisk: before the import for a null path or no model node, and after
// it when there is no controller.
constexpr char kNotReady[] = "the engine is not ready for a model";

// Counts a load as in flight from before it is queued until after it has run, so paints and
// resizes that arrive meanwhile are put off instead of waiting behind it.
class LoadInFlight {
public:
    // The count goes up under the gate, so code holding the same mutex cannot see it change
    // halfway through a decision. Taking the load off the count again is left to finish, which the
    // destructor runs.
    LoadInFlight(std::mutex& gate, std::atomic<int32_t>& count, std::function<void()> finish)
        : m_finish(std::move(finish))
    {
        std::lock_guard<std::mutex> lock(gate);
        ++count;
    }
    ~LoadInFlight() { m_finish(); }
    // A copy would run finish a second time for a single increment.
    LoadInFlight(const LoadInFlight&) = delete;
    LoadInFlight& operator=(const LoadInFlight&) = delete;

private:
    std::function<void()> m_finish;
};

}  // namespace

// The command reports through the address of a local, so Push may return only once the command has
// run; otherwise it would write to a dead stack frame.
bool ViewEngineImpl::SetEnvironment(const char* path)
{
    bool result = false;
    // Declared before Push so the load is counted before it is queued. Its destructor runs after
    // the return value has been copied, on every way out, including an exception from Push.
    LoadInFlight load(m_loadGate, m_loadsInFlight, [this] { FinishLoad(); });
    Push(new VELoadEnvironmentCmd(path, &result));
    return result;
}

bool ViewEngineImpl::SetEnvironmentFromData(const uint8_t* data, int32_t size)
{
    bool result = false;
    LoadInFlight load(m_loadGate, m_loadsInFlight, [this] { FinishLoad(); });
    Push(new VELoadEnvironmentFromDataCmd(data, size, &result));
    return result;
}

bool ViewEngineImpl::LoadModelFromDisk(const char* path, std::wstring& environmentName)
{
    bool result = false;
    LoadInFlight load(m_loadGate, m_loadsInFlight, [this] { FinishLoad(); });
    Push(new VELoadModelFromDiskCmd(&result, path, &environmentName));
    return result;
}

// Walks the scene twice with the same shader: once with index 0 for nodes matching "front or
// 1-sided", once with index 1 for "back and 2-sided". Both walks start at the scene root, not at
// the loaded model.
void ViewEngineImpl::ApplyGlobalShaders(const CPtr<CShader>& shader, bool overwrite)
{
    CGlobalShaderVisitor front(shader, 0, ParseExpression(L"front or 1-sided"), overwrite);
    m_sceneRoot->Accept(front);
    CGlobalShaderVisitor back(shader, 1, ParseExpression(L"back and 2-sided"), overwrite);
    m_sceneRoot->Accept(back);
}

// Returns a copy made under the mutex, so the text stays whole for the caller while the engine
// thread stores a new reason.
std::string ViewEngineImpl::ModelLoadReason() const
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    return m_modelLoadReason;
}

void ViewEngineImpl::SetModelLoadReason(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    m_modelLoadReason = reason;
}

std::string ViewEngineImpl::EnvironmentLoadReason() const
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    return m_environmentLoadReason;
}

void ViewEngineImpl::SetEnvironmentLoadReason(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    m_environmentLoadReason = reason;
}

// Works in two phases: an import into locals, then a swap under the state lock. Each failing
// return comes before the swap, so the old model stays. environmentName is written only when the
// file names an environment; otherwise the caller keeps the value it passed in.
bool ViewEngineImpl::DoLoadModelFromDisk(const char* path, std::wstring& environmentName)
{
    SetModelLoadReason(std::string());
    if (path == nullptr || !m_modelNode) {
        SetModelLoadReason(kNotReady);
        return false;
    }

    // The import runs without the state lock, so the host's mouse and progress calls go on
    // meanwhile. It works on copies: a failed import leaves the engine as it was.
    CPtr<CSceneNode> model;
    bool ok = false;
    float width = 0.0F, height = 0.0F;
    ViewSetupData setup;
    TranspSettingsData transparency = m_transpSettings;
    std::vector<ModelLoadFailure> failures;
    std::vector<std::string> warnings;
    ImportModels(model, ok, width, height, setup, transparency, m_importerFactory, m_shaderMaker.Get(),
                 {path}, &failures, &warnings);
    // A limits problem is added to the warnings, so it shows up in the reason without failing the
    // load.
    if (!LimitsProblem().empty())
        warnings.push_back(LimitsProblem());
    // Placed before the success test so that the importer is cleared after a failed import too.
    m_imageImporter->Clear();
    {
        // Takes the first failure only, then every warning, joined by "; ". Failure "A" with
        // warnings "B" and "C" gives "A; B; C"; warning "B" alone gives "B" with no separator in
        // front.
        std::string message = failures.empty() ? std::string() : ModelLoadFailureText(failures.front());
        for (const std::string& warning : warnings)
            message += (message.empty() ? "" : "; ") + warning;
        // A failed import that gave no message gets the general text for result -1. A successful
        // one keeps its warnings here, so a non-empty reason does not mean the load failed; the
        // return value tells that.
        SetModelLoadReason(message.empty() && (!ok || !model) ? std::string(SceneImportResultText(-1))
                                                              : message);
    }
    if (!ok || !model) {
        return false;
    }

    StateLock lock = LockState();
    // Tested once the lock is held and before the first member is written, because everything
    // below uses the controller.
    if (!m_controller) {
        SetModelLoadReason(kNotReady);
        return false;
    }
    m_transpSettings = transparency;
    m_loadedModel = model;
    // The transform is reset as well as the children, or the new model would appear under the
    // placement left from the old one.
    m_modelNode->ResetTransform();
    m_modelNode->RemoveAllChildren();
    m_modelNode->AddChild(m_loadedModel);

    CViewDesc view = m_controller->CopyView();
    // A camera from the file replaces the whole view description, viewport included, so the
    // present size is saved here and put back afterwards.
    const int32_t viewportWidth = view.ViewportWidth(), viewportHeight = view.ViewportHeight();
    if (setup.m_hasCamera)
        view = setup.m_camera;
    view.SetViewport(viewportWidth, viewportHeight);

    SyncCoveredShare();
    // Both controllers receive the model and the view, whichever becomes current below, so a later
    // switch finds the new model in each. Without a camera in the file, each one fits the view
    // itself.
    m_rollingBall->SetState(m_loadedModel, view);
    if (!setup.m_hasCamera)
        m_rollingBall->FitView();
    m_azimElev->SetModelTransform(m_loadedModel->Transform());
    m_azimElev->SetState(m_loadedModel, view);
    if (!setup.m_hasCamera)
        m_azimElev->FitView();

    ApplyGlobalShaders(m_defaultShader, false);

    // The host loads the environment the file asks for, whether or not the file also
    // carries a camera.
    if (!setup.environmentName.empty())
        environmentName = setup.environmentName;

    switch (setup.m_backdropType) {
    case kBackdropColour: SetColouredBackdrop(true, setup.m_backdropColour); break;
    case kBackdropImage:
        if (setup.m_backdropImage)
            SetImageBackdrop(true, setup.m_backdropImage);
        break;
    // With no backdrop in the file, a named environment takes the old backdrop away; passing false
    // removes it and the colour goes unused. With neither, the present backdrop stays.
    default:
        if (!setup.environmentName.empty())
            SetColouredBackdrop(false, setup.m_backdropColour);
        break;
    }

    CBoundingSphereVisitor sphere;
    m_loadedModel->Accept(sphere);
    const float radius = sphere.Sphere().Radius();
    m_skyBox->SetBoxSide(ModelSkyBoxSide(radius));

    // Mode 1 picks the azimuth-elevation controller and replaces the model transform given to it
    // above with the file's own; any other value picks the rolling ball.
    if (setup.viewMode == 1) {
        m_controller = CPtr<CSceneController>(m_azimElev);
        m_azimElev->SetModelTransform(setup.azimElevModelXform);
        m_azimElev->SetOrbitMatrix(setup.azimElevCamXform);
    } else {
        m_controller = CPtr<CSceneController>(m_rollingBall);
    }

    if (m_renderEngine) {
        CRenderingOptions options;
        // The present options are read first and written back whole, so settings not named here
        // keep their values.
        m_renderEngine->GetRenderingOptions(options);
        if (setup.reflectiveTableEnabled) {
            // The model's own transform is dropped before the box is measured and stays identity
            // afterwards, so the floor height fits the model as it will stand.
            m_loadedModel->SetTransform(CMatrix::Identity());
            CBoundingBoxVisitor box;
            m_modelNode->Accept(box);
            // The floor goes at the lowest point of the box. An invalid box gives height 0, at
            // which UpdateMirrorVisibility leaves the toggle alone.
            m_mirror->SetHeight(box.Box().IsValid() ? box.Box().Min().Y() : 0.0F);
            // The size is the sphere's diameter: a radius of 5 gives a floor of 10.
            m_mirror->SetSize(radius * 2.0F);
            options.reflectionOpacity = kTableReflectionOpacity;
            options.fadeEnabled = setup.m_fadeEnabled ? 1 : 0;
            if (setup.m_fadeEnabled) {
                options.fadeSize = static_cast<double>(setup.reflectionFadeSize);
                options.fadePosition = static_cast<double>(setup.reflectionFadePosition);
            }
            m_mirrorToggle->TurnOn();
        } else {
            options.reflectionOpacity = 0.0;
        }
        m_renderEngine->SetRenderingOptions(options);
    }

    m_controller->SetState(m_controller->Root(), m_controller->CopyView());
    // Runs last because it needs the final controller, view and floor height; it may switch off
    // the mirror that was just turned on if the view angle calls for it.
    UpdateMirrorVisibility();
    return true;
}

}  // namespace OrvalisSDK
