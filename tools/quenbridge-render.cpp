// Renders a scene to a PNG with the render engine on an offscreen target,
// the camera fitted to the scene. Without a model it renders the built-in
// scene: lit cartons on a neutral background.

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CartonScene.h"
#include "core/memory/CLoadAllowance.h"
#include "core/reporting/CProgressReporter.h"
#include "core/system/CTempFolders.h"
#include "core/text/Strings.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "platform/TerminationSignals.h"
#include "render/frame/CLightingEnv.h"
#include "render/frame/CRenderEngine.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/shading/CSceneShaderCreators.h"
#include "sceneio/environment/CEnvironmentLoader.h"
#include "sceneio/import/CImportFolder.h"
#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/import/LoadModelFile.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/CImageLimits.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;

namespace {

// The largest image side the tool renders.
constexpr int kMaxSide = 8192;

const char kUsage[] =
    "usage: quenbridge-render [MODEL] -o OUT.png [--size WxH] [--background R,G,B]\n"
    "                         [--environment PACKAGE] [--instance-limits LIMITS]\n"
    "                         [--image-limits LIMITS] [--load-limits LIMITS]\n"
    "\n"
    "Renders a scene into OUT.png with the Quenbridge render engine on an offscreen\n"
    "target (no window or display needed), the camera fitted to the whole scene.\n"
    "MODEL is a model file (.obj with its .mtl and textures, .zel, .dae, .zae); without the\n"
    "model the built-in scene is rendered: lit cartons on a neutral background.\n"
    "\n"
    "  -o OUT.png            where the image is written (required)\n"
    "  --size WxH            image size in pixels (default 800x600)\n"
    "  --background R,G,B    background colour, 0 to 255 each (default 200,200,200)\n"
    "  --environment PACKAGE environment package that lights the model, as in the viewer\n"
    "                        (default: the studio package built beside the tool)\n"
    "  --instance-limits LIMITS\n"
    "                        raises or lifts the safety limits on what shared nodes may\n"
    "                        add to the scene: nodes=N,triangles=N,surfaces=N (any of them;\n"
    "                        N a count or none), or none for no limits (default: the\n"
    "                        variable QUENBRIDGE_INSTANCE_LIMITS, read the same way, else\n"
    "                        nodes=100000,triangles=3500000,surfaces=4096)\n"
    "  --no-instance-limits  the same as --instance-limits none\n"
    "  --image-limits LIMITS raises or lifts the safety limits on the decoded bytes of the\n"
    "                        textures of one model load and of the images of one environment\n"
    "                        package: load=MB,package=MB (either; MB a number of megabytes or\n"
    "                        none), or none for no limits (default: the variable\n"
    "                        QUENBRIDGE_IMAGE_LIMITS, read the same way, else\n"
    "                        load=384,package=512; a 2048x2048 print takes 16 MB)\n"
    "  --load-limits LIMITS  raises or lifts the safety limits on what one load (a model with\n"
    "                        what it names, or one environment package) may spend turning\n"
    "                        its bytes into work: unpack=MB,geometry=MB,decode=MB (any of\n"
    "                        them; MB a number of megabytes or none), or none for no limits\n"
    "                        (default: the variable QUENBRIDGE_LOAD_LIMITS, read the same\n"
    "                        way, else unpack=768,geometry=768,decode=8192)\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "\n"
    "quenbridge-render " QUEN_VERSION "\n";

struct Options {
    std::string model;
    std::string output;
    int width = 800, height = 600;
    int background[3] = {200, 200, 200};
    std::string environment = QUEN_STUDIO_ENVIRONMENT;
    bool environmentGiven = false;
};

bool ParseInt(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return *end == '\0';
}

bool ParseSize(const std::string& text, int& w, int& h)
{
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x).c_str(), 1, kMaxSide, w) &&
           ParseInt(text.substr(x + 1).c_str(), 1, kMaxSide, h);
}

bool ParseColour(const std::string& text, int rgb[3])
{
    size_t start = 0;
    for (int c = 0; c < 3; ++c) {
        const size_t comma = c < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos ||
            !ParseInt(text.substr(start, comma - start).c_str(), 0, 255, rgb[c]))
            return false;
        start = comma + 1;
    }
    return true;
}

// Reads an option's limits over limits with parse, or says in one line why they do not read.
template <class Limits>
bool ReadLimits(const char* option, const std::string& text, Limits& limits,
                bool (*parse)(const std::string&, Limits&, std::string&))
{
    std::string error;
    if (parse(text, limits, error))
        return true;
    std::fprintf(stderr, "quenbridge-render: %s: %s\n", option, error.c_str());
    return false;
}

// 0 to go on, else the exit status.
int ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (arg == "--version") {
            std::puts("quenbridge-render " QUEN_VERSION);
            return -1;
        } else if (arg == "-o" && hasValue) {
            options.output = argv[++i];
        } else if (arg == "--size" && hasValue) {
            if (!ParseSize(argv[++i], options.width, options.height)) {
                std::fprintf(
                    stderr,
                    "quenbridge-render: --size wants WxH, each side from 1 to %d, for example 800x600\n",
                    kMaxSide);
                return 2;
            }
        } else if (arg == "--environment" && hasValue) {
            options.environment = argv[++i];
            options.environmentGiven = true;
        } else if ((arg == "--instance-limits" && hasValue) || arg == "--no-instance-limits") {
            CInstanceBudget::Limits limits = CInstanceBudget::CurrentLimits();
            if (!ReadLimits("--instance-limits", arg == "--instance-limits" ? argv[++i] : "none", limits,
                            CInstanceBudget::ParseLimits))
                return 2;
            CInstanceBudget::SetLimits(limits);
        } else if (arg == "--image-limits" && hasValue) {
            CImageLimits limits = CImageLimits::Current();
            if (!ReadLimits("--image-limits", argv[++i], limits, CImageLimits::Parse))
                return 2;
            CImageLimits::Set(limits);
        } else if (arg == "--load-limits" && hasValue) {
            CLoadAllowance::Limits limits = CLoadAllowance::CurrentLimits();
            if (!ReadLimits("--load-limits", argv[++i], limits, CLoadAllowance::ParseLimits))
                return 2;
            CLoadAllowance::SetLimits(limits);
        } else if (arg == "--background" && hasValue) {
            if (!ParseColour(argv[++i], options.background)) {
                std::fprintf(stderr, "quenbridge-render: --background wants R,G,B from 0 to 255\n");
                return 2;
            }
        } else if (!arg.empty() && arg[0] != '-' && options.model.empty()) {
            options.model = arg;
        } else {
            std::fprintf(stderr, "quenbridge-render: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (options.output.empty()) {
        std::fprintf(stderr, "quenbridge-render: -o OUT.png is required\n%s", kUsage);
        return 2;
    }
    return 0;
}

// Empty when written, else the reason.
std::string WritePng(const std::string& path, const CCanvasU8& canvas)
{
    const int w = static_cast<int>(canvas.Width()), h = static_cast<int>(canvas.Height());
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const CCanvasColour c = canvas.GetPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(c.m_red * 255.0f + 0.5f);
            p[1] = static_cast<unsigned char>(c.m_green * 255.0f + 0.5f);
            p[2] = static_cast<unsigned char>(c.m_blue * 255.0f + 0.5f);
        }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), w * 3, nullptr) != 0;
    const std::string encoderMessage = image.message;
    png_image_free(&image);
    const int writeError = std::ferror(file) ? errno : 0;
    const bool closed = std::fclose(file) == 0;
    if (encoded && closed && writeError == 0)
        return std::string();
    std::remove(path.c_str());
    if (writeError != 0 || !closed)
        return std::strerror(writeError != 0 ? writeError : errno);
    return encoderMessage.empty() ? "the image could not be encoded" : encoderMessage;
}

// A sky box far around the scene whose six faces are the background colour.
CPtr<CSceneNode> BackgroundBox(const int rgb[3], float side)
{
    CPtr<CSkyBoxNode> box(new CSkyBoxNode(side));
    CPtr<CCanvas> colour(new CCanvasU8(1, 1, 3, 0));
    colour->SetPixel(0, 0, CCanvasColour(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f));
    for (int f = 0; f < 6; ++f) {
        CPtr<CShader> shader = CSceneShaderCreators::CreateSkyBoxShader();
        if (!shader)
            continue;
        shader->SetCanvas("cubeface", colour);
        box->SetFaceShader(shader, f);
    }
    return CPtr<CSceneNode>(box);
}

// A soft studio light for materials lit by the environment: bright from above, dimmer from the
// sides, darkest from below; reflections see the same faces.
void SetStudioLighting(CRenderer* renderer)
{
    if (!renderer || !renderer->LightingEnv())
        return;
    const float levels[CLightingEnv::kFaces] = {0.75f, 0.6f, 0.95f, 0.35f, 0.8f, 0.55f};
    CLightingEnv::Faces faces;
    for (int f = 0; f < CLightingEnv::kFaces; ++f) {
        faces[f] = CPtr<CCanvasU8>(new CCanvasU8(4, 4, 3, 0));
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    *faces[f]->PixelU8(x, y, c) = static_cast<uint8_t>(levels[f] * 255.0f);
    }
    renderer->LightingEnv()->SetIrradianceImages(faces);
    for (int level = 0; level < CLightingEnv::kLevels; ++level)
        renderer->LightingEnv()->SetReflectionImages(level, faces);
}

// One line on the terminal that follows the load: "loading NAME: NN%". The figure only grows
// (the stages of one load each count from their own start), and 100% is shown only for a load
// that succeeded.
class CLoadProgress : public CProgressReporter {
public:
    explicit CLoadProgress(const std::string& name) : CProgressReporter(100), m_name(name) {}
    bool ShouldContinue() override { return true; }
    void OnReport(double done, double total) override
    {
        const int percent = total > 0 ? std::min(99, static_cast<int>(100.0 * done / total)) : 0;
        if (percent <= m_percent)
            return;
        m_percent = percent;
        std::fprintf(stderr, "\rloading %s: %3d%%", m_name.c_str(), m_percent);
    }
    void OnAbort() override {}
    void OnFinish() override {}
    void OnReset() override {}
    // Ends the line: at 100% after a load that succeeded, where it stood after one that failed.
    void Close(bool loaded)
    {
        if (loaded)
            std::fprintf(stderr, "\rloading %s: 100%%\n", m_name.c_str());
        else if (m_percent >= 0)
            std::fputc('\n', stderr);
    }

private:
    std::string m_name;
    int m_percent = -1;
};

// The model of the file, or an empty pointer after a one-line error naming file, line and reason.
CPtr<CSceneNode> LoadModel(const std::string& path)
{
    CPtr<CLoadProgress> line(new CLoadProgress(path));
    std::vector<ModelLoadFailure> failures;
    std::vector<std::string> warnings;
    const CPtr<CSceneNode> model = LoadModelFile(path, CPtr<CProgressReporter>(line), &failures, &warnings);
    const bool ok = !model.IsNull();
    line->Close(ok);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "quenbridge-render: %s\n", warning.c_str());
    if (!ok) {
        const ModelLoadFailure& failure = failures.front();
        std::fprintf(stderr, "quenbridge-render: cannot load %s: %s\n", failure.path.c_str(),
                     ModelLoadFailureText(failure).c_str());
        return CPtr<CSceneNode>();
    }
    return model;
}

// What the user can check about an environment package file that did not load: empty when the
// file itself is a readable, non-empty file (the loader then says what in it failed).
std::string PackageFileProblem(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::exists(file, error))
        return UnopenableFileText(path);
    if (std::filesystem::is_directory(file, error))
        return "it is a folder, not a package";
    // Opened only when regular: a pipe would be waited on.
    if (!std::filesystem::is_regular_file(file, error))
        return "it is not a regular file";
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
        return "the file cannot be read";
    std::fclose(probe);
    if (std::filesystem::file_size(file, error) == 0)
        return "the file is empty";
    return std::string();
}

// Lights the scene with the environment package, as the viewer does. Without a package of the
// user's and without the studio package beside the tool, the built-in studio light serves;
// a package the user names that does not load is an error.
bool LightScene(CRenderEngine& engine, const Options& options)
{
    CEnvironmentLoader loader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
    CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
    float boxSize = 0;
    std::FILE* probe = options.environmentGiven ? nullptr : std::fopen(options.environment.c_str(), "rb");
    if (!options.environmentGiven && !probe) {
        SetStudioLighting(engine.Renderer());
        return true;
    }
    if (probe)
        std::fclose(probe);
    if (loader.LoadFromFile(Utf8ToWide(options.environment), faces, &boxSize, &engine, nullptr))
        return true;
    std::string problem = PackageFileProblem(options.environment);
    if (problem.empty())
        problem = loader.FailureReason().empty()
                      ? "the file is not an environment package the engine can read"
                      : loader.FailureReason();
    std::fprintf(stderr, "quenbridge-render: cannot load the environment package %s: %s\n",
                 options.environment.c_str(), problem.c_str());
    return false;
}

// A stop asked from outside takes what the load has unpacked with it.
void OnStop(int)
{
    CTempFolders::CloseAndRemoveAll();
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that each leaves the stop signals to the thread that waits for them.
    Platform::HandleTerminationSignals(OnStop);
    Options options;
    // The variable first, so the option given on the command line has the last word.
    for (const std::string& problem : ApplyLimitVariables())
        std::fprintf(stderr, "quenbridge-render: %s\n", problem.c_str());
    if (const int status = ParseArguments(argc, argv, options))
        return status < 0 ? 0 : status;

    // What the loads of a process that was killed or crashed left behind.
    CImportFolder::RemoveAbandoned();
    RegisterSceneShaderCreators();
    int status = 0;
    {
        // The context comes first: the images the model and the package name are decoded no
        // larger than it takes.
        CRenderOffscreen target(4, options.width, options.height, true);
        if (!target.IsValid()) {
            std::fprintf(stderr, "quenbridge-render: no offscreen GL context could be made\n");
            return 1;
        }
        CRenderEngine engine;
        if (engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0) {
            std::fprintf(stderr, "quenbridge-render: the render engine could not start\n");
            return 1;
        }
        if (engine.Renderer() && engine.Renderer()->Support())
            CImageLimits::TakeGraphicsSides(*engine.Renderer()->Support());

        CPtr<CSceneNode> cartons;
        if (options.model.empty()) {
            cartons = MakeCartonScene(9, 4);
        } else {
            cartons = LoadModel(options.model);
            if (!cartons)
                return 1;
        }
        CBoundingSphereVisitor bounds;
        cartons->Accept(bounds);
        const CSphere sphere = bounds.Sphere();

        CPtr<CSceneNode> root(new CSceneNode);
        // A scene of no extent still gets a backdrop of some size: one of side 0 would leave the
        // frame black whatever the background colour.
        root->AddChild(BackgroundBox(options.background, std::max(sphere.Radius(), 1.0f) * 40.0f));
        root->AddChild(cartons);

        CViewDesc view = FittedView(sphere, options.width, options.height);

        if (!LightScene(engine, options))
            return 1;
        engine.SetView(view);
        engine.SetScene(root);
        engine.Render(true);
        std::unique_ptr<CCanvasU8> frame(target.ReadPixels(0, 0, options.width, options.height));
        const std::string failure =
            frame ? WritePng(options.output, *frame) : std::string("the frame could not be read back");
        if (!failure.empty()) {
            std::fprintf(stderr, "quenbridge-render: could not write %s: %s\n", options.output.c_str(),
                         failure.c_str());
            status = 1;
        }
    }
    if (status == 0)
        std::printf("quenbridge-render: wrote %s (%dx%d)\n", options.output.c_str(), options.width,
                    options.height);
    return status;
}
