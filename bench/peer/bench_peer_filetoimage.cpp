// The file-to-image benchmark's peer: reads a model with assimp and renders one 800 x 600 frame
// of it on an offscreen EGL context into a PNG, with no part of the engine. Each mesh goes into one
// vertex buffer (position, normal, texture coordinate) and one index buffer and is drawn with the
// fixed-function pipeline under one light, the camera fitted to the scene's bounding box from the
// same angles and field of view as the render tool's. Exits 0 when the image is written, else
// non-zero after one line saying why.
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

int Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_peer_filetoimage: %s\n", why.c_str());
    return 1;
}

// A desktop GL compatibility context on Mesa's surfaceless platform, made current; false when
// the driver offers none.
bool MakeSurfacelessContext()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint attribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                              EGL_RED_SIZE,     8, EGL_GREEN_SIZE,      8,
                              EGL_BLUE_SIZE,    8, EGL_DEPTH_SIZE,      24,
                              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1)
        return false;
    const EGLint noVersion[] = {EGL_NONE};  // the driver's highest compatibility profile
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, noVersion);
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

// An 800 x 600 framebuffer of colour and depth render buffers, bound for drawing and reading.
bool BindFramebuffer()
{
    GLuint framebuffer = 0, buffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

struct GpuMesh {
    GLuint vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    float colour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
};

// One interleaved vertex buffer (position, normal, texture coordinate) and one index buffer of
// the mesh's triangles; the material's diffuse colour.
GpuMesh Upload(const aiScene& scene, const aiMesh& mesh)
{
    GpuMesh gpu;
    std::vector<float> vertices;
    vertices.reserve(std::size_t(mesh.mNumVertices) * 8);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        const aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0, 0, 1);
        const aiVector3D t = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D();
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    std::vector<GLuint> indices;
    indices.reserve(std::size_t(mesh.mNumFaces) * 3);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        if (mesh.mFaces[f].mNumIndices == 3)
            indices.insert(indices.end(), mesh.mFaces[f].mIndices, mesh.mFaces[f].mIndices + 3);
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    gpu.indexCount = GLsizei(indices.size());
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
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

// The frame read back, bottom row first as GL gives it, written top row first.
bool WritePng(const std::string& path)
{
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
    // The importer owns the scene and keeps it to the end, as the engine keeps its model.
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(argv[1], aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    if (!scene || scene->mNumMeshes == 0)
        return Fail(std::string("cannot load ") + argv[1] + ": " + importer.GetErrorString());
    if (!MakeSurfacelessContext())
        return Fail("no surfaceless GL context could be made");
    if (!BindFramebuffer())
        return Fail("the offscreen framebuffer is incomplete");

    std::vector<GpuMesh> meshes;
    meshes.reserve(scene->mNumMeshes);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        meshes.push_back(Upload(*scene, *scene->mMeshes[m]));

    glViewport(0, 0, kWidth, kHeight);
    glClearColor(kBackground, kBackground, kBackground, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    glFinish();
    if (glGetError() != GL_NO_ERROR)
        return Fail("the frame could not be drawn");
    if (!WritePng(argv[3]))
        return Fail(std::string("could not write ") + argv[3]);
    return 0;
}
