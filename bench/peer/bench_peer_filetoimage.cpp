// The file-to-image benchmark's peer: reads a model with assimp and renders one 800 x 600 frame
// of it on an offscreen EGL context into a PNG, with no part of the engine. It draws the picture
// the render tool draws, with no work the engine does not do: the same multisampling (a context
// asked for 4 samples, falling back to 2 and then none as the tool's offscreen target does, and
// multisampled colour and depth-stencil render buffers of the samples granted, resolved before
// read-back), the same camera (fitted to the scene from the same angles and field of view) and
// the file's vertices as read (triangulated, not welded). Each mesh goes into one vertex buffer of
// its triangles' corners (position, normal, texture coordinate), drawn with the fixed-function
// pipeline under one light. Prints one line with the triangles and samples drawn and exits 0 when
// the image is written, else non-zero after one line saying why.
//
//   bench_peer_filetoimage MODEL -o OUT.png
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr float kFovDegrees = 40, kAzimuthDegrees = 35, kElevationDegrees = 30;
constexpr float kBackground = 200.0f / 255.0f;
constexpr int kSamples = 4;  // what the render tool asks of its offscreen target

int Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_peer_filetoimage: %s\n", why.c_str());
    return 1;
}

// One configuration of 8-bit RGBA with depth 24 and stencil 8 and, from 2 on, samples multisample
// entries, as the render tool's offscreen target asks; the samples it has, or -1 when none fits.
int ChooseConfig(EGLDisplay display, int samples, EGLConfig& chosen)
{
    std::vector<EGLint> attribs = {EGL_SURFACE_TYPE, 0,  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,     8,  EGL_GREEN_SIZE,      8,
                                   EGL_BLUE_SIZE,    8,  EGL_ALPHA_SIZE,      8,
                                   EGL_DEPTH_SIZE,   24, EGL_STENCIL_SIZE,    8};
    if (samples >= 2)
        attribs.insert(attribs.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, samples});
    attribs.push_back(EGL_NONE);
    EGLint count = 0;
    if (!eglChooseConfig(display, attribs.data(), nullptr, 0, &count) || count < 1)
        return -1;
    std::vector<EGLConfig> configs(std::size_t(count), nullptr);
    if (!eglChooseConfig(display, attribs.data(), configs.data(), count, &count) || count < 1)
        return -1;
    chosen = configs.front();
    for (int i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(display, configs[std::size_t(i)], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[std::size_t(i)], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[std::size_t(i)], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[std::size_t(i)], EGL_ALPHA_SIZE, &alpha);
        if (red == 8 && green == 8 && blue == 8 && alpha == 8) {
            chosen = configs[std::size_t(i)];
            break;
        }
    }
    EGLint granted = 0;
    eglGetConfigAttrib(display, chosen, EGL_SAMPLES, &granted);
    return samples < 2 ? samples : granted;
}

// A desktop GL compatibility context on Mesa's surfaceless platform, made current, asked for
// kSamples with the render tool's fall-back (4, 2, then none); the samples the configuration
// grants, or -1 when the driver offers no context.
int MakeSurfacelessContext()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return -1;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
        return -1;
    EGLConfig config = nullptr;
    int samples = -1;
    for (int asked = kSamples; asked > 0 && samples < 0; asked = asked == 6 ? 4 : asked / 2)
        samples = ChooseConfig(display, asked, config);
    if (samples < 0)
        return -1;
    const EGLint noVersion[] = {EGL_NONE};  // the driver's highest compatibility profile
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, noVersion);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return -1;
    return samples;
}

// A render buffer of format, multisampled with samples (bounded by what framebuffers take).
GLuint MakeRenderbuffer(GLenum format, int samples)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, std::max(0, std::min(samples, int(maxSamples))), format,
                                     kWidth, kHeight);
    return buffer;
}

// The frame's framebuffers: one of multisampled colour and depth-stencil render buffers to draw
// into, and one of a plain colour render buffer to resolve it into and read back. The first is
// left bound; false when either is incomplete.
struct Framebuffers {
    GLuint draw = 0, resolve = 0;
    GLint samples = 0;  // what the drawing framebuffer has
};
bool MakeFramebuffers(int samples, Framebuffers& framebuffers)
{
    const GLuint colour = MakeRenderbuffer(GL_RGBA8, samples);
    const GLuint depth = MakeRenderbuffer(GL_DEPTH24_STENCIL8, samples);
    glGenFramebuffers(1, &framebuffers.draw);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers.draw);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool drawComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGetIntegerv(GL_SAMPLES, &framebuffers.samples);
    const GLuint resolved = MakeRenderbuffer(GL_RGBA8, 0);
    glGenFramebuffers(1, &framebuffers.resolve);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers.resolve);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
    const bool resolveComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers.draw);
    return drawComplete && resolveComplete;
}

struct GpuMesh {
    GLuint vertices = 0;
    GLsizei vertexCount = 0;
    float colour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
};

// One interleaved vertex buffer of the mesh's triangles' corners (position, normal, texture
// coordinate); the material's diffuse colour.
GpuMesh Upload(const aiScene& scene, const aiMesh& mesh)
{
    GpuMesh gpu;
    std::vector<float> vertices;
    vertices.reserve(std::size_t(mesh.mNumFaces) * 3 * 8);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        if (mesh.mFaces[f].mNumIndices != 3)
            continue;
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned v = mesh.mFaces[f].mIndices[c];
            const aiVector3D& p = mesh.mVertices[v];
            const aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0, 0, 1);
            const aiVector3D t = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D();
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
    }
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    gpu.vertexCount = GLsizei(vertices.size() / 8);
    aiColor4D diffuse;
    if (aiGetMaterialColor(scene.mMaterials[mesh.mMaterialIndex], AI_MATKEY_COLOR_DIFFUSE, &diffuse) ==
        AI_SUCCESS)
        std::copy(&diffuse.r, &diffuse.r + 3, gpu.colour);
    return gpu;
}

void Draw(const GpuMesh& mesh)
{
    constexpr GLsizei kStride = 8 * sizeof(float);
    glColor4fv(mesh.colour);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glVertexPointer(3, GL_FLOAT, kStride, nullptr);
    glNormalPointer(GL_FLOAT, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glTexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
}

// A perspective camera looking at the centre of the scene's bounding box from far enough that
// the box's enclosing sphere fills the height. The OBJ reader hangs every mesh under the root
// without a transform of its own, so mesh coordinates are scene coordinates.
void FitCamera(const aiScene& scene)
{
    aiVector3D low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        for (unsigned v = 0; v < scene.mMeshes[m]->mNumVertices; ++v) {
            const aiVector3D& p = scene.mMeshes[m]->mVertices[v];
            low = aiVector3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = aiVector3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    const aiVector3D centre = (low + high) * 0.5f;
    const float radius = std::max((high - low).Length() * 0.5f, 1e-3f);
    constexpr float kDegrees = 3.14159265f / 180;
    const float distance = radius / std::sin(kFovDegrees / 2 * kDegrees);
    const float nearPlane = std::max(distance - radius - 0.1f, 1e-3f), farPlane = distance + radius + 0.1f;
    const float top = nearPlane * std::tan(kFovDegrees / 2 * kDegrees);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-top * kWidth / kHeight, top * kWidth / kHeight, -top, top, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The light sits above, right of and behind the eye, fixed to the camera.
    const float light[4] = {0.4f, 0.7f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glTranslatef(0, 0, -distance);
    glRotatef(kElevationDegrees, 1, 0, 0);
    glRotatef(kAzimuthDegrees, 0, 1, 0);
    glTranslatef(-centre.x, -centre.y, -centre.z);
}

// The frame resolved and read back, bottom row first as GL gives it, written top row first.
bool WritePng(const Framebuffers& framebuffers, const std::string& path)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers.draw);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers.resolve);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers.resolve);
    std::vector<unsigned char> rgb(std::size_t(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), -kWidth * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[2], "-o") != 0)
        return Fail("usage: bench_peer_filetoimage MODEL -o OUT.png");
    // The importer owns the scene and keeps it to the end, as the engine keeps its model. Quads
    // become triangles, as the engine's importer makes them; corners are kept as read, since the
    // engine does not weld them either.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], aiProcess_Triangulate);
    if (!scene || scene->mNumMeshes == 0)
        return Fail(std::string("cannot load ") + argv[1] + ": " + importer.GetErrorString());
    const int samples = MakeSurfacelessContext();
    if (samples < 0)
        return Fail("no surfaceless GL context could be made");
    Framebuffers framebuffers;
    if (!MakeFramebuffers(samples, framebuffers))
        return Fail("the offscreen framebuffers are incomplete");

    std::vector<GpuMesh> meshes;
    meshes.reserve(scene->mNumMeshes);
    std::size_t triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        meshes.push_back(Upload(*scene, *scene->mMeshes[m]));
        triangles += std::size_t(meshes.back().vertexCount / 3);
    }

    glViewport(0, 0, kWidth, kHeight);
    glClearColor(kBackground, kBackground, kBackground, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const float ambient[4] = {0.35f, 0.35f, 0.35f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    FitCamera(*scene);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const GpuMesh& mesh : meshes)
        Draw(mesh);
    if (!WritePng(framebuffers, argv[3]))
        return Fail(std::string("could not write ") + argv[3]);
    glFinish();
    if (glGetError() != GL_NO_ERROR)
        return Fail("the frame could not be drawn");
    std::printf("bench_peer_filetoimage: wrote %s (%dx%d, %zu triangles, %d samples)\n", argv[3], kWidth,
                kHeight, triangles, int(framebuffers.samples));
    return 0;
}
