#pragma once
// The registry of the GL objects that outlive one draw: textures and GPU
// programs filed under the shader that owns them and a slot index, the
// vertex buffer objects of render buckets (cached by surface, pooled between
// frames), and the memory totals of both. Shaders find their resources here
// frame after frame. The manager owns every filed texture and program
// outright: a filed object is deleted only through it (EraseTexture,
// EraseProgram, DeleteOwnerResources, ReleaseAll), never by its caller.
// Naked textures (no owner, index 0) stay their creator's. Behind the filed
// objects, one texture serves every slot drawn from one canvas with the same
// settings, and one GL program every program of one text: the manager keeps
// each while any slot or program uses it.
//
// Used only by the thread that builds frames and drains render commands, so
// it has no lock. Every operation that reaches GL (DeleteOwnerResources,
// ReleaseAll, ReleaseAllBuffers, unit switches) must run inside a render
// command or a target teardown with the context current. The destructor
// makes no GL call: it may run on whatever thread drops the last CPtr.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>

#include "core/memory/CPtr.h"
#include "render/gl/CVertexBufferObject.h"

namespace OrvalisSDK {

class CCanvas;
class CGPUProgram;
class CRenderSupport;
class CShader;
class CTextureBase;
struct CDirtyStamp;

class CGLResourceManager {
public:
    // Texture units a texture may be bound to; the renderer's fixed slot
    // tables have this many entries.
    static constexpr int kMaxTextureUnits = 8;

    // A null support is reported ("m_support"); such a manager files objects
    // but deletes none and hands out no buffers.
    explicit CGLResourceManager(CRenderSupport* support);
    // Reports naked textures still listed ("m_nakedTextures.size() == 0") and
    // filed objects or buffers that ReleaseAll did not get to run for
    // ("m_shaderTextures.size() == 0", "m_shaderPrograms.size() == 0",
    // "buffers released"); those lose their GL names without a GL call (they
    // go with their context) and their objects are freed.
    ~CGLResourceManager();
    CGLResourceManager(const CGLResourceManager&) = delete;
    CGLResourceManager& operator=(const CGLResourceManager&) = delete;

    void SetSupport(CRenderSupport* support) { m_support = support; }
    CRenderSupport* Support() const { return m_support; }

    // --- textures and programs ---
    // Owner null with index 0 lists a naked texture (its creator deletes it);
    // anything else is filed under (owner, index) and from then on owned by
    // the manager. A taken slot keeps its first texture; the later one is
    // reported and kept aside under the same owner, so both are still
    // deleted with the owner's resources. Textures file themselves when made.
    void RegisterTexture(const CShader* owner, unsigned index, CTextureBase* texture);
    // Called by a texture's destructor: forgets this very texture wherever it
    // is filed or listed (tracking list included) without deleting it again;
    // another texture in the same slot stays.
    void UnregisterTexture(const CShader* owner, unsigned index, CTextureBase* texture);
    // Deletes the texture filed in (owner, index), if any (GL: its unit is
    // made active first). Textures kept aside for that owner stay.
    void EraseTexture(const CShader* owner, unsigned index);
    void RemoveNakedTexture(CTextureBase* texture);
    CTextureBase* FindTexture(const CShader* owner, unsigned index);

    // As for textures: filed programs are the manager's.
    void RegisterProgram(const CShader* owner, unsigned index, CGPUProgram* program);
    void UnregisterProgram(const CShader* owner, unsigned index, CGPUProgram* program);
    void EraseProgram(const CShader* owner, unsigned index);
    CGPUProgram* FindProgram(const CShader* owner, unsigned index);

    // --- textures shared by canvas ---
    // A view filed under (owner, index) with stamp onto the texture made from
    // canvas with these settings (CreateCanvasTexture), which every slot
    // asking for the same canvas and settings shares: a model that names one
    // image in many materials uploads it once. The manager keeps the canvas
    // while the texture lives. With fresh, a new shared texture is made (the
    // canvas may have changed since the held one) and later askers share
    // that; slots still viewing the held one keep it. Null for a null canvas.
    CTextureBase* ShareCanvasTexture(const CShader* owner, unsigned index, const CDirtyStamp& stamp,
                                     const CPtr<CCanvas>& canvas, int interpolation, unsigned maxSize,
                                     unsigned flags, bool fresh);
    // Called by a view's destructor: one view fewer; the last deletes the
    // shared texture (GL: its unit is made active first).
    void DropSharedTexture(CTextureBase* shared);
    size_t SharedTextureCount() const { return m_sharedTextures.size(); }

    // --- compiled programs shared by text ---
    // Programs of one target and text share one GL program: the first one
    // compiles it, later ones take its name and verdict, and the GL program
    // is deleted when the last lets go. Many materials generate the same few
    // program texts, so this keeps the driver's work and memory per text.
    struct CCompiledProgram {
        GLuint name = 0;
        bool valid = false;
        std::string errorString;
        int errorPosition = -1;
        // The highest local any sharer has set: every Bind uploads this many,
        // so no sharer draws with another's values.
        int highestLocal = -1;
        size_t users = 0;
    };
    // The compiled program of target and text with one more user, or null
    // when none is held.
    CCompiledProgram* ShareCompiledProgram(GLenum target, const std::string& text);
    // Files a freshly compiled program with one user.
    CCompiledProgram* AddCompiledProgram(GLenum target, const std::string& text,
                                         const CCompiledProgram& compiled);
    // One user fewer; the last deletes the GL program (with deleteName) or
    // forgets it without a GL call (context gone). Unknown pairs are ignored.
    void ReleaseCompiledProgram(GLenum target, const std::string& text, bool deleteName);
    size_t CompiledProgramCount() const { return m_compiledPrograms.size(); }

    // Deletes every texture and program filed under owner (GL: the unit of
    // each texture is made active first).
    void DeleteOwnerResources(const CShader* owner);
    // Releases all buffers and deletes every filed texture and program;
    // reports naked textures that are still listed.
    void ReleaseAll();

    void AddTextureMemory(int bytes) { m_textureMemory += bytes; }
    int TextureMemory() const { return m_textureMemory; }
    // Every texture upload of this manager's textures, first ones and
    // reloads alike: a frame that changes no picture adds none.
    void CountTextureUpload() { ++m_textureUploads; }
    uint64_t TextureUploadCount() const { return m_textureUploads; }

    // Makes unit active (glActiveTexture when the support has it) and records
    // it as the support's current unit. A unit below 0, from
    // kMaxTextureUnits up or beyond the driver's units is reported and
    // refused: nothing changes and the answer is false.
    bool ActivateTextureUnit(int unit);

    // --- texture tracking (around one shader's draw) ---
    void BeginTextureTracking() { m_tracking = true; }
    // Records texture when tracking is on (repeats included).
    void TrackTexture(CTextureBase* texture);
    // Priority 1 for every tracked texture; true.
    bool PrioritizeTrackedTextures();
    // Tracking off, priority 0 for every tracked texture, list emptied.
    void EndTextureTracking();
    bool IsTracking() const { return m_tracking; }
    size_t TrackedTextureCount() const { return m_tracked.size(); }

    // --- vertex buffers (per frame) ---
    void MarkBuffersUnused();
    // The buffer cached for key, marked used, filled true; else one from
    // AcquireBuffer, cached and marked used, filled false (the caller fills
    // it). Null and false without a support or vertex buffer objects.
    CPtr<CVertexBufferObject> CachedBuffer(const CVertexBufferKey& key, bool& filled);
    // The last pooled buffer (its GL names kept) or a new empty one; null
    // without a support or vertex buffer objects.
    CPtr<CVertexBufferObject> AcquireBuffer();
    // A non-null buffer has its layout cleared and joins the pool.
    void ReleaseBuffer(const CPtr<CVertexBufferObject>& buffer);
    // Cached buffers not used this frame go (layout cleared) to the pool.
    void ReleaseUnusedBuffers();
    void UpdateBufferMemory();
    // Every buffer goes to the pool, then every pooled buffer deletes its GL
    // buffers and the pool empties.
    void ReleaseAllBuffers();
    int BufferMemory() const { return m_bufferMemory; }
    size_t CachedBufferCount() const { return m_bufferCache.size(); }
    size_t FreeBufferCount() const { return m_freeBuffers.size(); }

    // --- inspection ---
    size_t NakedTextureCount() const { return m_nakedTextures.size(); }
    size_t TextureOwnerCount() const { return m_shaderTextures.size(); }
    size_t ProgramOwnerCount() const { return m_shaderPrograms.size(); }

private:
    template <class T>
    using OwnerMap = std::map<const CShader*, std::map<unsigned, std::unique_ptr<T>>>;
    template <class T>
    using AsideMap = std::multimap<const CShader*, std::unique_ptr<T>>;

    // The one-entry lookup cache of one kind: shaders ask for the same
    // owner's slots many times per draw.
    template <class T>
    struct LookupCache {
        std::map<unsigned, std::unique_ptr<T>>* map = nullptr;
        const CShader* owner = nullptr;
        bool hasIndex = false;
        unsigned index = 0;
        T* object = nullptr;
        void Reset() { *this = LookupCache(); }
    };

    template <class T>
    static void File(OwnerMap<T>& filed, AsideMap<T>& aside, const CShader* owner, unsigned index, T* object);
    template <class T>
    static void Unfile(OwnerMap<T>& filed, AsideMap<T>& aside, const CShader* owner, unsigned index,
                       T* object);
    template <class T>
    static T* Find(OwnerMap<T>& filed, LookupCache<T>& cache, const CShader* owner, unsigned index);
    // Takes every object of owner out of both maps (ownership passes to the
    // caller, so their destructors find nothing left to unfile).
    template <class T>
    static std::vector<std::unique_ptr<T>> TakeObjectsOf(OwnerMap<T>& filed, AsideMap<T>& aside,
                                                         const CShader* owner);
    template <class T>
    static std::unique_ptr<T> TakeSlot(OwnerMap<T>& filed, const CShader* owner, unsigned index);

    void ResetCaches();
    void DeleteTexture(std::unique_ptr<CTextureBase> texture);
    void DeleteTexturesOf(const CShader* owner);
    void DeleteProgramsOf(const CShader* owner);
    void ForgetTracked(CTextureBase* texture);

    CRenderSupport* m_support;
    bool m_tracking = false;
    std::vector<CTextureBase*> m_tracked;
    OwnerMap<CTextureBase> m_shaderTextures;
    AsideMap<CTextureBase> m_asideTextures;
    std::set<CTextureBase*> m_nakedTextures;
    OwnerMap<CGPUProgram> m_shaderPrograms;
    AsideMap<CGPUProgram> m_asidePrograms;
    int m_textureMemory = 0;
    uint64_t m_textureUploads = 0;
    std::map<CVertexBufferKey, CPtr<CVertexBufferObject>> m_bufferCache;
    std::vector<CPtr<CVertexBufferObject>> m_freeBuffers;
    int m_bufferMemory = 0;
    LookupCache<CTextureBase> m_textureCache;
    LookupCache<CGPUProgram> m_programCache;
    std::map<std::pair<GLenum, std::string>, CCompiledProgram> m_compiledPrograms;

    struct CSharedTextureKey {
        const CCanvas* canvas = nullptr;
        int interpolation = 0;
        unsigned maxSize = 0;
        unsigned flags = 0;
        bool operator<(const CSharedTextureKey& other) const;
    };
    struct CSharedTexture {
        CSharedTextureKey key;
        CPtr<CCanvas> canvas;  // kept so its address names no other canvas while shared
        std::unique_ptr<CTextureBase> texture;
        size_t views = 0;
    };
    std::map<const CTextureBase*, CSharedTexture> m_sharedTextures;
    std::map<CSharedTextureKey, CTextureBase*> m_sharedByKey;
};

}  // namespace OrvalisSDK
