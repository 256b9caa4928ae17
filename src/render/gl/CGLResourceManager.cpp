/*
 * Keeps the GL objects of the shaders: textures and programs filed by owner and index, canvas
 * textures shared between views, compiled programs shared by text, and a pool of vertex buffers.
 * Filed objects are owned here, whereas naked textures, those with a null owner and index 0, are
 * only listed. Lookups go through one-entry caches of raw pointers, so these are reset before
 * anything is removed. DeleteOwnerResources and ReleaseAll free GL names and need the support
 * object, while the destructor makes no GL calls of its own.
 */
#include "render/gl/CGLResourceManager.h"

#include <algorithm>
#include <tuple>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvas.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CSharedTextureView.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

CGLResourceManager::CGLResourceManager(CRenderSupport* support) : m_support(support)
{
    QUEN_ASSERT(m_support);
    m_tracked.reserve(100);
}

CGLResourceManager::~CGLResourceManager()
{
    QUEN_ASSERT(m_nakedTextures.size() == 0);
    ResetCaches();
    // Shared textures and programs lose their GL names without a GL call; the
    // views still filed find nothing to hand back.
    m_sharedByKey.clear();
    // Abandoned before the list is cleared, because clearing it destroys the textures. A view that
    // dies later calls DropSharedTexture, finds no entry and returns.
    for (auto& shared : m_sharedTextures)
        shared.second.texture->Abandon();
    m_sharedTextures.clear();
    // The entries stay, so programs destroyed below can still count down their use. With name 0,
    // ReleaseCompiledProgram skips the GL delete.
    for (auto& compiled : m_compiledPrograms)
        compiled.second.name = 0;
    // Whatever is still here missed its queued release. This may be any
    // thread with any context current, so no GL call: the names go with
    // their context, the objects are freed.
    const bool texturesLeft = !m_shaderTextures.empty() || !m_asideTextures.empty();
    const bool programsLeft = !m_shaderPrograms.empty() || !m_asidePrograms.empty();
    if (texturesLeft) {
        QUEN_ASSERT(m_shaderTextures.size() == 0);
        // The owners are copied first because TakeObjectsOf erases from the maps, which would
        // break a loop running over them. The set also visits an owner found in both containers
        // only once.
        std::set<const CShader*> owners;
        for (const auto& owner : m_shaderTextures)
            owners.insert(owner.first);
        for (const auto& aside : m_asideTextures)
            owners.insert(aside.first);
        for (const CShader* owner : owners)
            for (auto& texture : TakeObjectsOf(m_shaderTextures, m_asideTextures, owner))
                texture->Abandon();
    }
    if (programsLeft) {
        QUEN_ASSERT(m_shaderPrograms.size() == 0);
        std::set<const CShader*> owners;
        for (const auto& owner : m_shaderPrograms)
            owners.insert(owner.first);
        for (const auto& aside : m_asidePrograms)
            owners.insert(aside.first);
        for (const CShader* owner : owners)
            for (auto& program : TakeObjectsOf(m_shaderPrograms, m_asidePrograms, owner))
                program->Abandon();
    }
    bool buffersNamed = false;
    // Notes whether any buffer still has a GL name, which must be read before AbandonNames is
    // called on it.
    auto abandon = [&](const CPtr<CVertexBufferObject>& buffer) {
        buffersNamed = buffersNamed || buffer->m_VBOID != 0 || buffer->m_indexBufferID != 0;
        buffer->AbandonNames();
    };
    for (const auto& cached : m_bufferCache)
        abandon(cached.second);
    for (const auto& pooled : m_freeBuffers)
        abandon(pooled);
    const bool buffersReleased = !buffersNamed;
    QUEN_ASSERT(buffersReleased);
    // Naked textures belong to their creators; they must not reach a dead manager.
    for (CTextureBase* texture : m_nakedTextures)
        texture->DetachFromManager();
}

// --- filing ---

template <class T>
void CGLResourceManager::File(OwnerMap<T>& filed, AsideMap<T>& aside, const CShader* owner, unsigned index,
                              T* object)
{
    // Ownership of the raw pointer passes to the manager on both paths below. If owner S files A
    // and then B at index 3, A keeps the slot and lookups return A, while B goes into the aside
    // list.
    std::map<unsigned, std::unique_ptr<T>>& slots = filed[owner];
    const bool slotFree = slots.find(index) == slots.end();
    if (QUEN_ASSERT(slotFree))
        slots.emplace(index, std::unique_ptr<T>(object));
    else
        aside.emplace(owner, std::unique_ptr<T>(
                                 object));  // the first stays findable; this one still goes with the owner
}

template <class T>
void CGLResourceManager::Unfile(OwnerMap<T>& filed, AsideMap<T>& aside, const CShader* owner, unsigned index,
                                T* object)
{
    auto ownerIt = filed.find(owner);
    if (ownerIt != filed.end()) {
        auto slot = ownerIt->second.find(index);
        // The pointer is compared as well as the index: when the object was set aside, the slot
        // belongs to another one that must stay.
        if (slot != ownerIt->second.end() && slot->second.get() == object) {
            (void)slot->second.release();  // object is being destroyed by whoever called this
            ownerIt->second.erase(slot);
            if (ownerIt->second.empty())
                filed.erase(ownerIt);
            return;
        }
    }
    // Not in its slot, so it may be a duplicate set aside. An object found in neither place is
    // ignored.
    auto range = aside.equal_range(owner);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.get() == object) {
            (void)it->second.release();
            aside.erase(it);
            return;
        }
    }
}

template <class T>
T* CGLResourceManager::Find(OwnerMap<T>& filed, LookupCache<T>& cache, const CShader* owner, unsigned index)
{
    // The cache remembers the owner's slot map and the last object found in it, so repeated
    // lookups skip both searches. Misses are not remembered, so an object filed later is found
    // without a reset. Removal does need one, since the cached pointers would dangle.
    if (cache.map == nullptr || owner != cache.owner) {
        auto ownerIt = filed.find(owner);
        if (ownerIt == filed.end())
            return nullptr;
        cache.map = &ownerIt->second;
        cache.owner = owner;
        // A new owner voids the cached index. Otherwise index 2 of the new owner would return the
        // object at index 2 of the previous one.
        cache.hasIndex = false;
        cache.index = 0;
        cache.object = nullptr;
    }
    if (!cache.hasIndex || index != cache.index) {
        auto slot = cache.map->find(index);
        if (slot == cache.map->end())
            return nullptr;
        cache.hasIndex = true;
        cache.index = index;
        cache.object = slot->second.get();
    }
    return cache.object;
}

template <class T>
std::vector<std::unique_ptr<T>> CGLResourceManager::TakeObjectsOf(OwnerMap<T>& filed, AsideMap<T>& aside,
                                                                  const CShader* owner)
{
    // Slots come first, in index order, then the duplicates. Everything has left the maps before
    // the caller destroys it, so an object that unregisters itself meanwhile finds no entry and is
    // not released twice.
    std::vector<std::unique_ptr<T>> objects;
    auto ownerIt = filed.find(owner);
    if (ownerIt != filed.end()) {
        for (auto& slot : ownerIt->second)
            objects.push_back(std::move(slot.second));
        filed.erase(ownerIt);
    }
    auto range = aside.equal_range(owner);
    for (auto it = range.first; it != range.second; ++it)
        objects.push_back(std::move(it->second));
    aside.erase(range.first, range.second);
    return objects;
}

template <class T>
std::unique_ptr<T> CGLResourceManager::TakeSlot(OwnerMap<T>& filed, const CShader* owner, unsigned index)
{
    auto ownerIt = filed.find(owner);
    if (ownerIt == filed.end())
        return nullptr;
    auto slot = ownerIt->second.find(index);
    if (slot == ownerIt->second.end())
        return nullptr;
    // Taken out of the map before destruction, as in TakeObjectsOf. A duplicate set aside for this
    // index does not move up into the freed slot; it stays aside until its owner's objects are
    // taken.
    std::unique_ptr<T> object = std::move(slot->second);
    ownerIt->second.erase(slot);
    if (ownerIt->second.empty())
        filed.erase(ownerIt);
    return object;
}

void CGLResourceManager::ResetCaches()
{
    m_textureCache.Reset();
    m_programCache.Reset();
}

void CGLResourceManager::RegisterTexture(const CShader* owner, unsigned index, CTextureBase* texture)
{
    if (!QUEN_ASSERT(texture != nullptr))
        return;
    // Both conditions must hold: a null owner with a nonzero index is filed and owned like any
    // shader's texture.
    if (owner == nullptr && index == 0)
        m_nakedTextures.insert(texture);
    else
        File(m_shaderTextures, m_asideTextures, owner, index, texture);
}

void CGLResourceManager::UnregisterTexture(const CShader* owner, unsigned index, CTextureBase* texture)
{
    // The texture may be the cached one or be tracked for the current draw, so both raw pointers
    // go before the filing entry does.
    m_textureCache.Reset();
    ForgetTracked(texture);
    if (owner == nullptr && index == 0)
        m_nakedTextures.erase(texture);
    else
        Unfile(m_shaderTextures, m_asideTextures, owner, index, texture);
}

void CGLResourceManager::RemoveNakedTexture(CTextureBase* texture)
{
    m_textureCache.Reset();
    m_nakedTextures.erase(texture);
}

void CGLResourceManager::EraseTexture(const CShader* owner, unsigned index)
{
    m_textureCache.Reset();
    if (std::unique_ptr<CTextureBase> texture = TakeSlot(m_shaderTextures, owner, index))
        DeleteTexture(std::move(texture));
}

CTextureBase* CGLResourceManager::FindTexture(const CShader* owner, unsigned index)
{
    return Find(m_shaderTextures, m_textureCache, owner, index);
}

void CGLResourceManager::RegisterProgram(const CShader* owner, unsigned index, CGPUProgram* program)
{
    if (QUEN_ASSERT(program != nullptr))
        File(m_shaderPrograms, m_asidePrograms, owner, index, program);
}

void CGLResourceManager::UnregisterProgram(const CShader* owner, unsigned index, CGPUProgram* program)
{
    m_programCache.Reset();
    Unfile(m_shaderPrograms, m_asidePrograms, owner, index, program);
}

void CGLResourceManager::EraseProgram(const CShader* owner, unsigned index)
{
    m_programCache.Reset();
    // Destroys the program at once; an empty slot gives a null pointer and nothing happens.
    TakeSlot(m_shaderPrograms, owner, index).reset();
}

CGPUProgram* CGLResourceManager::FindProgram(const CShader* owner, unsigned index)
{
    return Find(m_shaderPrograms, m_programCache, owner, index);
}

bool CGLResourceManager::CSharedTextureKey::operator<(const CSharedTextureKey& other) const
{
    // Canvases are compared by address, not content. The same canvas asked for at sizes 256 and
    // 512 therefore gives two textures.
    return std::tie(canvas, interpolation, maxSize, flags) <
           std::tie(other.canvas, other.interpolation, other.maxSize, other.flags);
}

CTextureBase* CGLResourceManager::ShareCanvasTexture(const CShader* owner, unsigned index,
                                                     const CDirtyStamp& stamp, const CPtr<CCanvas>& canvas,
                                                     int interpolation, unsigned maxSize, unsigned flags,
                                                     bool fresh)
{
    if (!canvas)
        return nullptr;
    CSharedTextureKey key;
    key.canvas = canvas.Get();
    key.interpolation = interpolation;
    key.maxSize = maxSize;
    key.flags = flags;
    const auto held = m_sharedByKey.find(key);
    // With fresh set, a new texture is made even if one is held, and it takes over the key below.
    // The older one lives on until its own views are gone.
    CTextureBase* shared = !fresh && held != m_sharedByKey.end() ? held->second : nullptr;
    if (shared == nullptr) {
        // Made with a null owner and index 0, so it counts as naked until it is taken off that
        // list just below.
        std::unique_ptr<CTextureBase> made(CreateCanvasTexture(this, nullptr, 0, CDirtyStamp(), canvas.Get(),
                                                               interpolation, maxSize, flags));
        if (!made)
            return nullptr;
        // Listed here, not as a naked texture: the manager deletes it with its last view.
        RemoveNakedTexture(made.get());
        shared = made.get();
        CSharedTexture& entry = m_sharedTextures[shared];
        entry.key = key;
        // The entry keeps the canvas along with the texture because the key holds only its
        // address.
        entry.canvas = canvas;
        entry.texture = std::move(made);
        m_sharedByKey[key] = shared;
    }
    // Each view counted here is to be matched by one DropSharedTexture call.
    ++m_sharedTextures[shared].views;
    return new CSharedTextureView(this, owner, index, stamp, shared, canvas.Get());
}

void CGLResourceManager::DropSharedTexture(CTextureBase* shared)
{
    const auto it = m_sharedTextures.find(shared);
    // An unknown texture returns before the count is touched. With two views, the first drop goes
    // from 2 to 1 and returns, and the second reaches 0 and deletes.
    if (it == m_sharedTextures.end() || --it->second.views > 0)
        return;
    const auto byKey = m_sharedByKey.find(it->second.key);
    // The key may already lead to a newer texture made with fresh; that entry must survive.
    if (byKey != m_sharedByKey.end() && byKey->second == shared)
        m_sharedByKey.erase(byKey);
    // Moved out and erased first, so the deletion meets no entry for this texture.
    std::unique_ptr<CTextureBase> texture = std::move(it->second.texture);
    m_sharedTextures.erase(it);
    m_textureCache.Reset();
    DeleteTexture(std::move(texture));
}

CGLResourceManager::CCompiledProgram* CGLResourceManager::ShareCompiledProgram(GLenum target,
                                                                               const std::string& text)
{
    const auto it = m_compiledPrograms.find(std::make_pair(target, text));
    // Null tells the caller to compile the text itself and file the result with
    // AddCompiledProgram. A hit already counts the caller as a user.
    if (it == m_compiledPrograms.end())
        return nullptr;
    ++it->second.users;
    return &it->second;
}

CGLResourceManager::CCompiledProgram* CGLResourceManager::AddCompiledProgram(GLenum target,
                                                                             const std::string& text,
                                                                             const CCompiledProgram& compiled)
{
    CCompiledProgram& entry = m_compiledPrograms[std::make_pair(target, text)];
    // Overwrites whatever the entry held and starts at one user, so it is meant for a text that
    // ShareCompiledProgram has just missed.
    entry = compiled;
    entry.users = 1;
    return &entry;
}

void CGLResourceManager::ReleaseCompiledProgram(GLenum target, const std::string& text, bool deleteName)
{
    const auto it = m_compiledPrograms.find(std::make_pair(target, text));
    if (it == m_compiledPrograms.end() || --it->second.users > 0)
        return;
    // The name is copied because erasing the entry destroys it. With deleteName false the entry
    // goes without a GL call.
    const GLuint name = it->second.name;
    m_compiledPrograms.erase(it);
    if (deleteName && name != 0 && m_support != nullptr && m_support->glDeleteProgramsARB != nullptr)
        m_support->glDeleteProgramsARB(1, &name);
}

// --- deletion ---

void CGLResourceManager::DeleteTexture(std::unique_ptr<CTextureBase> texture)
{
    ForgetTracked(texture.get());
    // A texture never uploaded has no unit (-1): nothing to switch to.
    const unsigned unit = texture->Unit();
    if (m_support != nullptr && m_support->glActiveTexture != nullptr && unit != unsigned(-1))
        ActivateTextureUnit(static_cast<int>(unit));
    texture.reset();  // releases the GL texture; it is no longer filed
}

void CGLResourceManager::DeleteTexturesOf(const CShader* owner)
{
    for (auto& texture : TakeObjectsOf(m_shaderTextures, m_asideTextures, owner))
        DeleteTexture(std::move(texture));
}

void CGLResourceManager::DeleteProgramsOf(const CShader* owner)
{
    TakeObjectsOf(m_shaderPrograms, m_asidePrograms, owner).clear();
}

void CGLResourceManager::DeleteOwnerResources(const CShader* owner)
{
    ResetCaches();
    // Without a support object nothing is freed here; the objects stay filed until the destructor
    // abandons them.
    if (m_support == nullptr)
        return;
    DeleteTexturesOf(owner);
    DeleteProgramsOf(owner);
}

void CGLResourceManager::ReleaseAll()
{
    ResetCaches();
    if (m_support == nullptr)
        return;
    // Buffers go first, then textures, then programs. Shared textures are not walked here, since
    // they go with their last view, and naked ones are only checked for.
    ReleaseAllBuffers();
    std::set<const CShader*> owners;
    for (const auto& owner : m_shaderTextures)
        owners.insert(owner.first);
    for (const auto& aside : m_asideTextures)
        owners.insert(aside.first);
    for (const CShader* owner : owners)
        DeleteTexturesOf(owner);
    QUEN_ASSERT(m_nakedTextures.size() == 0);
    owners.clear();
    for (const auto& owner : m_shaderPrograms)
        owners.insert(owner.first);
    for (const auto& aside : m_asidePrograms)
        owners.insert(aside.first);
    for (const CShader* owner : owners)
        DeleteProgramsOf(owner);
}

bool CGLResourceManager::ActivateTextureUnit(int unit)
{
    const int driverUnits = m_support != nullptr ? m_support->NUM_TEXTURE_UNITS : 1;
    // The driver's count is raised to at least 1, so unit 0 passes even when it reports none; unit
    // 1 would then be refused. A missing support object returns false even for a unit in range.
    const bool unitInRange = unit >= 0 && unit < kMaxTextureUnits && unit < std::max(driverUnits, 1);
    if (!QUEN_ASSERT(unitInRange) || m_support == nullptr)
        return false;
    m_support->SelectTextureUnit(unit);
    return true;
}

// --- tracking ---

void CGLResourceManager::TrackTexture(CTextureBase* texture)
{
    // The list holds plain pointers and may name a texture twice; ForgetTracked removes every
    // copy.
    if (m_tracking)
        m_tracked.push_back(texture);
}

bool CGLResourceManager::PrioritizeTrackedTextures()
{
    for (CTextureBase* texture : m_tracked)
        texture->SetPriority(1.0f);
    return true;
}

void CGLResourceManager::EndTextureTracking()
{
    m_tracking = false;
    // Takes back the priority of 1 given by PrioritizeTrackedTextures, then empties the list for
    // the next tracked draw.
    for (CTextureBase* texture : m_tracked)
        texture->SetPriority(0.0f);
    m_tracked.clear();
}

void CGLResourceManager::ForgetTracked(CTextureBase* texture)
{
    // A texture deleted during a tracked draw must not be touched at its end.
    m_tracked.erase(std::remove(m_tracked.begin(), m_tracked.end(), texture), m_tracked.end());
}

// --- buffers ---

void CGLResourceManager::MarkBuffersUnused()
{
    // Starts a round: CachedBuffer marks the buffers asked for again, and ReleaseUnusedBuffers
    // later pools those still unmarked.
    for (auto& cached : m_bufferCache)
        cached.second->m_used = false;
}

CPtr<CVertexBufferObject> CGLResourceManager::CachedBuffer(const CVertexBufferKey& key, bool& filled)
{
    // False tells the caller to fill the returned buffer, or, with a null result, that there is
    // none to use. Only a cache hit sets it to true, as the contents for that key are then in
    // place.
    filled = false;
    if (m_support == nullptr || !m_support->VERTEX_BUFFER_OBJECT)
        return CPtr<CVertexBufferObject>();
    auto it = m_bufferCache.find(key);
    if (it != m_bufferCache.end()) {
        it->second->m_used = true;
        filled = true;
        return it->second;
    }
    CPtr<CVertexBufferObject> buffer = AcquireBuffer();
    if (!buffer)
        return buffer;
    m_bufferCache.emplace(key, buffer);
    buffer->m_used = true;
    return buffer;
}

CPtr<CVertexBufferObject> CGLResourceManager::AcquireBuffer()
{
    if (m_support == nullptr || !m_support->VERTEX_BUFFER_OBJECT)
        return CPtr<CVertexBufferObject>();
    if (m_freeBuffers.empty())
        return CPtr<CVertexBufferObject>(new CVertexBufferObject);
    // Pooled buffers are reused, the last one released first, before new ones are made.
    CPtr<CVertexBufferObject> buffer = m_freeBuffers.back();
    m_freeBuffers.pop_back();
    return buffer;
}

void CGLResourceManager::ReleaseBuffer(const CPtr<CVertexBufferObject>& buffer)
{
    if (!buffer)
        return;
    // Only the layout is cleared. The GL buffer is not deleted here, and its memory still counts
    // in UpdateBufferMemory.
    buffer->ClearLayout();
    m_freeBuffers.push_back(buffer);
}

void CGLResourceManager::ReleaseUnusedBuffers()
{
    for (auto it = m_bufferCache.begin(); it != m_bufferCache.end();) {
        if (it->second->m_used) {
            ++it;
            continue;
        }
        // Must come before the erase, which destroys the cache's pointer; the pool has its own
        // copy by then.
        ReleaseBuffer(it->second);
        it = m_bufferCache.erase(it);
    }
}

void CGLResourceManager::UpdateBufferMemory()
{
    // Summed in 64 bits and then capped: three buffers of 1 GiB add up to 3221225472, stored as
    // 2147483647 rather than wrapping to a negative number.
    int64_t total = 0;
    for (const auto& cached : m_bufferCache)
        total += cached.second->m_memory;
    for (const auto& pooled : m_freeBuffers)
        total += pooled->m_memory;
    m_bufferMemory = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

void CGLResourceManager::ReleaseAllBuffers()
{
    // Cached buffers join the pool first, so one loop deletes them all. Without a support object
    // the loop is skipped and the pool is just emptied.
    for (auto& cached : m_bufferCache)
        ReleaseBuffer(cached.second);
    m_bufferCache.clear();
    if (m_support != nullptr)
        for (auto& pooled : m_freeBuffers)
            pooled->Delete(*m_support);
    m_freeBuffers.clear();
}

}  // namespace OrvalisSDK
