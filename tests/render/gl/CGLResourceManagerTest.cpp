/*
 * Checks how the manager files textures and programs by owner and index, caches vertex buffers by
 * key, and keeps count of memory and tracked textures. Textures and programs register themselves
 * in their constructors, so a bare new is already a filing and the manager owns the result. GL
 * objects are released by explicit calls made while the context is current, such as
 * DeleteOwnerResources or ReleaseAll; the destructor frees the C++ objects and asserts about
 * whatever was left.
 */
#include "render/gl/CGLResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "render/frame/CRenderCommand.h"
#include "render/frame/CRenderThread.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CTexture.h"
#include "render/gl/CTextureBase.h"
#include "render/targets/CRenderThreadContext.h"

namespace OrvalisSDK {
namespace {

// gtest does not allow TEST and TEST_F in one suite, so the tests that need a live context get
// this name and the others use GLResourceManager.
class GLResourceManagerLive : public GLResourceTest::GLFixture {};
using GLResourceTest::Owner;
using RenderTest::LogRecorder;

const CDirtyStamp kStamp;
const wchar_t kProgramText[] = L"!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";

// A 2 x 2 RGBA texture of no particular content, filed under (owner, index).
CTexture* MakeTexture(CGLResourceManager& manager, const CShader* owner, unsigned index)
{
    // The constructor hands the texture to the manager. Callers may drop the pointer and must not
    // delete it.
    return new CTexture(&manager, 2, 2, 4, owner, index, kStamp, 0);
}

TEST(GLResourceManager, FilingWithoutSupport)
{
    LogRecorder recorder;
    CGLResourceManager manager(nullptr);
    EXPECT_TRUE(recorder.Asserted("m_support"));
    // Filing is bookkeeping and works with a null support; the buffer calls below need one and
    // give back null.
    CTexture* filed = MakeTexture(manager, Owner(0), 1);
    EXPECT_EQ(filed, manager.FindTexture(Owner(0), 1));
    // Starts out true so that the false written by the refused call can be seen.
    bool filled = true;
    EXPECT_FALSE(manager.CachedBuffer(CVertexBufferKey{{1}, false}, filled));
    EXPECT_FALSE(filled);
    EXPECT_FALSE(manager.AcquireBuffer());
    // Without a support nothing can be deleted: the owner's texture stays.
    manager.DeleteOwnerResources(Owner(0));
    EXPECT_EQ(filed, manager.FindTexture(Owner(0), 1));
    manager.EraseTexture(Owner(0), 1);  // the manager owns what is filed
    EXPECT_EQ(nullptr, manager.FindTexture(Owner(0), 1));
}

TEST_F(GLResourceManagerLive, LookupCacheForgetsDestroyedObjects)
{
    CGLResourceManager& m = *m_manager;
    CTexture* t1 = MakeTexture(m, Owner(0), 1);
    CTexture* t2 = MakeTexture(m, Owner(0), 2);
    CTexture* other = MakeTexture(m, Owner(1), 1);
    EXPECT_EQ(t1, m.FindTexture(Owner(0), 1));
    EXPECT_EQ(t2, m.FindTexture(Owner(0), 2));
    EXPECT_EQ(other, m.FindTexture(Owner(1), 1));
    EXPECT_EQ(nullptr, m.FindTexture(Owner(0), 3));
    EXPECT_EQ(nullptr, m.FindTexture(Owner(2), 1));
    // Makes t1 the latest lookup again, so the erase that follows hits the cached entry. A cache
    // left as it was would return a deleted texture.
    EXPECT_EQ(t1, m.FindTexture(Owner(0), 1));  // now cached
    m.EraseTexture(Owner(0), 1);
    EXPECT_EQ(nullptr, m.FindTexture(Owner(0), 1));
    EXPECT_EQ(t2, m.FindTexture(Owner(0), 2));
    m.EraseTexture(Owner(0), 2);
    EXPECT_EQ(1u, m.TextureOwnerCount());  // the owner's map went with its last texture

    // Programs are filed the same way, on their own cache.
    CGPUProgram* p = new CGPUFragmentProgram(&m, Owner(0), 1, &kStamp, kProgramText);
    EXPECT_EQ(p, m.FindProgram(Owner(0), 1));
    // Textures and programs have separate slots: the pair that now holds a program still finds no
    // texture.
    EXPECT_EQ(nullptr, m.FindTexture(Owner(0), 1));
    m.EraseProgram(Owner(0), 1);
    EXPECT_EQ(nullptr, m.FindProgram(Owner(0), 1));
    EXPECT_EQ(0u, m.ProgramOwnerCount());
}

TEST_F(GLResourceManagerLive, DuplicateRegistrationKeepsTheFirstAndLosesNeither)
{
    LogRecorder recorder;
    CGLResourceManager& m = *m_manager;
    CTexture* first = MakeTexture(m, Owner(0), 1);
    // The constructor asserts on the taken slot but still completes, and the manager has to own
    // this object too.
    CTexture* second = MakeTexture(m, Owner(0), 1);
    EXPECT_FALSE(recorder.assertions.empty());
    EXPECT_EQ(first, m.FindTexture(Owner(0), 1));
    // The later texture is kept aside; the slot still finds the first.
    EXPECT_NE(second, m.FindTexture(Owner(0), 1));
    EXPECT_EQ(first, m.FindTexture(Owner(0), 1));

    // Both of a doubled slot go with their owner (the leak checker sees the rest).
    first->Bind();
    // Read now, because the texture object is gone after DeleteOwnerResources.
    const GLuint firstName = first->Id();
    // A third texture for the same slot, bound this time so that one kept aside also has a GL name
    // and counted memory.
    MakeTexture(m, Owner(0), 1)->Bind();
    CGPUProgram* p1 = new CGPUFragmentProgram(&m, Owner(0), 1, &kStamp, kProgramText);
    new CGPUFragmentProgram(&m, Owner(0), 1, &kStamp, kProgramText);
    EXPECT_EQ(p1, m.FindProgram(Owner(0), 1));
    m.DeleteOwnerResources(Owner(0));
    EXPECT_EQ(0u, m.TextureOwnerCount());
    EXPECT_EQ(0u, m.ProgramOwnerCount());
    EXPECT_FALSE(glIsTexture(firstName));
    // The two bound textures counted 2 x 2 x 4 = 16 bytes each; the one kept aside must be
    // subtracted as well.
    EXPECT_EQ(0, m.TextureMemory());
}

// Runs DeleteOwnerResources as the renderer's shader-delete command does.
class CDeleteOwnerCmd : public CRenderCommand {
public:
    CDeleteOwnerCmd(CGLResourceManager& manager, const CShader* owner) : m_manager(manager), m_owner(owner) {}
    int32_t Execute(CRenderer&) override
    {
        m_manager.DeleteOwnerResources(m_owner);
        return 0;
    }

private:
    CGLResourceManager& m_manager;
    const CShader* m_owner;
};

TEST_F(GLResourceManagerLive, OwnerResourcesAreGoneAfterItsDeleteCommand)
{
    CGLResourceManager& m = *m_manager;
    // A texture remembers the unit that was active when it was bound, here 2. Unit 0 is made
    // active afterwards, so that the deletion has to switch back and the check on the current unit
    // means something.
    ASSERT_TRUE(m.ActivateTextureUnit(2));
    CTexture* texture = MakeTexture(m, Owner(0), 1);
    texture->Bind();
    ASSERT_TRUE(m.ActivateTextureUnit(0));
    CTexture* neverBound = MakeTexture(m, Owner(0), 2);
    CGPUProgram* program = new CGPUFragmentProgram(&m, Owner(0), 1, &kStamp, kProgramText);
    CTexture* kept = MakeTexture(m, Owner(1), 1);
    kept->Bind();
    const GLuint textureName = texture->Id(), programName = program->Name();
    ASSERT_TRUE(glIsTexture(textureName));
    ASSERT_TRUE(m_support->glIsProgramARB(programName));
    EXPECT_EQ(2u, texture->Unit());
    EXPECT_EQ(unsigned(-1), neverBound->Unit());
    // 16 bytes each for texture and kept. The one never bound adds nothing.
    EXPECT_EQ(2 * 2 * 4 * 2, m.TextureMemory());

    // Just an address to pass as the renderer; the command ignores its argument.
    static int renderer;
    CRenderThreadContext context;
    CRenderThread drain(&context, reinterpret_cast<CRenderer*>(&renderer));
    context.SetThread(&drain);
    context.Queue().Push(new CDeleteOwnerCmd(m, Owner(0)));
    // Created right before the flush, so it sees the assertions of the drain alone.
    LogRecorder recorder;
    context.Flush(0);
    EXPECT_TRUE(recorder.assertions.empty());  // the unbound texture's unit (-1) is not used
    EXPECT_EQ(0, drain.LastError());

    EXPECT_EQ(nullptr, m.FindTexture(Owner(0), 1));
    EXPECT_EQ(nullptr, m.FindTexture(Owner(0), 2));
    EXPECT_EQ(nullptr, m.FindProgram(Owner(0), 1));
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_FALSE(m_support->glIsProgramARB(programName));
    EXPECT_EQ(2, m_support->CurrentTextureUnit());  // the deleted texture's unit was made active
    EXPECT_EQ(kept, m.FindTexture(Owner(1), 1));
    EXPECT_EQ(2 * 2 * 4, m.TextureMemory());
}

TEST_F(GLResourceManagerLive, TextureUnitsOutsideTheSlotsAreRefused)
{
    CGLResourceManager& m = *m_manager;
    // The driver must offer at least as many units as the manager has slots, so that the refusals
    // below come from the manager's limit and not from the driver's.
    ASSERT_GE(m_support->NUM_TEXTURE_UNITS, CGLResourceManager::kMaxTextureUnits);
    ASSERT_TRUE(m.ActivateTextureUnit(3));
    // One below the range, the first past it (7 is accepted below), the next, and a huge value.
    for (int unit : {-1, 8, 9, 1 << 30}) {
        LogRecorder recorder;
        EXPECT_FALSE(m.ActivateTextureUnit(unit)) << unit;
        EXPECT_EQ(1u, recorder.assertions.size()) << unit;
        EXPECT_EQ(3, m_support->CurrentTextureUnit()) << unit;
    }
    GLint active = 0;
    // Asks GL itself, since the support's remembered unit could differ from the real one.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GL_TEXTURE0 + 3, active);
    EXPECT_TRUE(m.ActivateTextureUnit(7));
    EXPECT_TRUE(m.ActivateTextureUnit(0));
}

TEST_F(GLResourceManagerLive, TrackingRaisesAndDropsPrioritiesAndForgetsDeletedTextures)
{
    CGLResourceManager& m = *m_manager;
    CTexture* a = MakeTexture(m, Owner(0), 1);
    CTexture* b = MakeTexture(m, Owner(0), 2);
    a->Bind();  // not tracked: tracking is off
    EXPECT_EQ(0u, m.TrackedTextureCount());
    m.BeginTextureTracking();
    a->Bind();
    b->Bind();
    a->Bind();
    EXPECT_EQ(3u, m.TrackedTextureCount());  // repeats included
    EXPECT_TRUE(m.PrioritizeTrackedTextures());
    EXPECT_EQ(1.0f, a->Priority());
    EXPECT_EQ(1.0f, b->Priority());
    m.EraseTexture(Owner(0), 2);  // a texture deleted mid-draw must not be touched at its end
    // The three entries were a, b, a. Erasing b leaves the two for a.
    EXPECT_EQ(2u, m.TrackedTextureCount());
    m.EndTextureTracking();
    EXPECT_FALSE(m.IsTracking());
    EXPECT_EQ(0.0f, a->Priority());
    EXPECT_EQ(0u, m.TrackedTextureCount());
}

TEST_F(GLResourceManagerLive, BuffersAreCachedByKeyAndRecycledWithTheirNames)
{
    CGLResourceManager& m = *m_manager;
    ASSERT_TRUE(m_support->VERTEX_BUFFER_OBJECT);
    const CVertexBufferKey keyA{{1, 2}, false}, keyB{{3}, true}, keyC{{4}, false};
    bool filled = true;
    CPtr<CVertexBufferObject> a = m.CachedBuffer(keyA, filled);
    ASSERT_TRUE(a);
    EXPECT_FALSE(filled);
    a->Generate(*m_support);
    // Set by hand, so that the total checked below is a known sum.
    a->m_memory = 100;
    const uint32_t vbo = a->m_VBOID, ibo = a->m_indexBufferID;
    EXPECT_NE(0u, vbo);
    EXPECT_NE(0u, ibo);
    // A second request with the same key is a hit: the same object comes back, and filled says its
    // content can be used as it is.
    EXPECT_EQ(a.Get(), m.CachedBuffer(keyA, filled).Get());
    EXPECT_TRUE(filled);

    // A frame that does not ask for keyA sends its buffer to the pool.
    m.MarkBuffersUnused();
    // Asking for keyB after the marking counts as use; keyA is not asked for and goes to the pool
    // at ReleaseUnusedBuffers. The reference still held in a does not prevent that.
    CPtr<CVertexBufferObject> b = m.CachedBuffer(keyB, filled);
    EXPECT_FALSE(filled);
    b->m_memory = 20;
    m.ReleaseUnusedBuffers();
    m.UpdateBufferMemory();
    EXPECT_EQ(1u, m.CachedBufferCount());
    EXPECT_EQ(1u, m.FreeBufferCount());
    // 100 for the pooled buffer plus 20 for the cached one: a pooled buffer keeps its GL names and
    // still counts.
    EXPECT_EQ(120, m.BufferMemory());
    EXPECT_EQ(0u, a->m_vertexCount);

    // The next new key reuses it, GL names included, and must refill it.
    CPtr<CVertexBufferObject> c = m.CachedBuffer(keyC, filled);
    // a and c are now one object, so whoever kept a reference to the old buffer sees the new key's
    // content.
    EXPECT_EQ(a.Get(), c.Get());
    EXPECT_FALSE(filled);
    EXPECT_EQ(vbo, c->m_VBOID);
    EXPECT_EQ(ibo, c->m_indexBufferID);

    m.ReleaseAllBuffers();
    EXPECT_EQ(0u, m.CachedBufferCount());
    EXPECT_EQ(0u, m.FreeBufferCount());
    EXPECT_FALSE(m_support->glIsBufferARB(vbo));
    // The object survives through the references held here, but its names are zeroed, which its
    // destructor asserts on.
    EXPECT_EQ(0u, c->m_VBOID);
}

TEST_F(GLResourceManagerLive, NoBuffersWithoutVertexBufferObjects)
{
    // Switched off by hand to act as a driver without the extension.
    m_support->VERTEX_BUFFER_OBJECT = false;
    bool filled = true;
    EXPECT_FALSE(m_manager->CachedBuffer(CVertexBufferKey{{1}, false}, filled));
    EXPECT_FALSE(filled);
    EXPECT_FALSE(m_manager->AcquireBuffer());
}

TEST(GLResourceManager, BufferKeysOrderBySideThenLengthThenElements)
{
    // Listed in ascending order. {9} comes before {1, 2} because it is shorter, {0, 0, 0} after
    // {2, 0} because it is longer, and the empty key with true after every key with false.
    const CVertexBufferKey ordered[] = {
        {{}, false},     {{9}, false},       {{1, 2}, false}, {{1, 3}, false},
        {{2, 0}, false}, {{0, 0, 0}, false}, {{}, true},      {{5}, true},
    };
    // All 64 pairs are tried, equal ones included, so the test also proves that no key is less
    // than itself and that no two are less than each other, as an ordered map requires.
    for (size_t i = 0; i < std::size(ordered); ++i)
        for (size_t j = 0; j < std::size(ordered); ++j)
            EXPECT_EQ(i < j, ordered[i] < ordered[j]) << i << " " << j;
}

TEST(GLResourceManager, BufferObjectDestroyedWithNamesIsReported)
{
    LogRecorder recorder;
    {
        CVertexBufferObject buffer;
        // A made-up name that is never passed to GL; it just has to be non-zero when the buffer is
        // destroyed.
        buffer.m_VBOID = 7;
        const uint64_t offsets[5] = {0, 8, 20, 32, 44};
        const int32_t strides[5] = {56, 56, 56, 56, 56};
        buffer.SetLayout(3, offsets, strides);
        // POSITION is the last of the five arrays: offsets[4] is 44.
        EXPECT_EQ(44u, buffer.m_offsets[CVertexBufferObject::POSITION]);
        buffer.ClearLayout();
        EXPECT_EQ(7u, buffer.m_VBOID);  // names survive a layout change
        EXPECT_EQ(0, buffer.m_strides[0]);
    }
    EXPECT_TRUE(recorder.Asserted("m_VBOID == 0 && m_indexBufferID == 0"));
}

TEST_F(GLResourceManagerLive, DestructorLeavesGLAloneAndFreesWhatWasMissed)
{
    // The last reference to a manager may drop on any thread, with any
    // context current: whatever was not released by a command loses its GL
    // names with the context instead of being deleted there.
    CGLResourceManager& m = *m_manager;
    CTexture* filed = MakeTexture(m, Owner(0), 1);
    filed->Bind();
    const GLuint name = filed->Id();
    new CGPUFragmentProgram(&m, Owner(0), 1, &kStamp, kProgramText);
    bool filled = false;
    m.CachedBuffer(CVertexBufferKey{{1}, false}, filled)->Generate(*m_support);
    // Without an owner the texture is not filed: the manager lists it but does not own it, so it
    // can live on the stack.
    CTexture naked(&m, 4, 4, 1, nullptr, 0, kStamp, 0);
    EXPECT_EQ(1u, m.NakedTextureCount());

    LogRecorder recorder;
    // Destroys the manager with a texture, a program, a buffer and the naked texture outstanding.
    // The reference m and the pointer filed dangle from here on.
    m_manager.reset();
    EXPECT_TRUE(recorder.Asserted("m_nakedTextures.size() == 0"));
    EXPECT_TRUE(recorder.Asserted("m_shaderTextures.size() == 0"));
    EXPECT_TRUE(recorder.Asserted("m_shaderPrograms.size() == 0"));
    EXPECT_TRUE(recorder.Asserted("buffersReleased"));
    EXPECT_TRUE(glIsTexture(name));
    // The name outlived its texture object, so the test deletes it itself.
    glDeleteTextures(1, &name);
    // The naked texture outlives its manager without touching it.
    EXPECT_EQ(nullptr, naked.Manager());
}

TEST_F(GLResourceManagerLive, ReleaseAllDeletesEverythingFiled)
{
    CGLResourceManager& m = *m_manager;
    for (int owner = 0; owner < 3; ++owner) {
        MakeTexture(m, Owner(owner), 1)->Bind();
        new CGPUFragmentProgram(&m, Owner(owner), 1, &kStamp, kProgramText);
    }
    bool filled = false;
    m.CachedBuffer(CVertexBufferKey{{1}, false}, filled)->Generate(*m_support);
    // Stays in place across both ReleaseAll and the destructor, so an assertion from either would
    // show.
    LogRecorder recorder;
    // Has to come before the manager is destroyed, since the destructor makes no GL calls and
    // would assert on each kind of leftover.
    m.ReleaseAll();
    EXPECT_TRUE(recorder.assertions.empty());
    EXPECT_EQ(0u, m.TextureOwnerCount());
    EXPECT_EQ(0u, m.ProgramOwnerCount());
    EXPECT_EQ(0u, m.CachedBufferCount());
    EXPECT_EQ(0, m.TextureMemory());
    m_manager.reset();
    EXPECT_TRUE(recorder.assertions.empty());  // nothing left for the destructor
}

}  // namespace
}  // namespace OrvalisSDK
