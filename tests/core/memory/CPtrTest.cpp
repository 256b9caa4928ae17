/*
 * Exercises a reference-counted pointer by counting destructor calls while copies, casts, resets
 * and failed allocations change who owns an object. Pointers to the same object form a group with
 * one count, and the object must die exactly once, when the last of them lets go. An empty pointer
 * has a count as well, so emptying a pointer can need memory and can fail.
 */
#include "core/memory/CPtr.h"

#include "FailingAllocation.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

namespace {

struct Counts {
    int baseDestroyed = 0;
    int derivedDestroyed = 0;
};

struct Base {
    explicit Base(Counts* c) : counts(c) {}
    virtual ~Base() { ++counts->baseDestroyed; }
    Counts* counts;
};

struct Derived : Base {
    using Base::Base;
    // The base destructor runs after this one, so deleting a Derived raises both counters, while
    // deleting a Base or an Other raises only baseDestroyed.
    ~Derived() override { ++counts->derivedDestroyed; }
};

struct Other : Base {
    using Base::Base;
};

}  // namespace

TEST(CPtr, EmptyPointersOwnALoneJanitor)
{
    CPtr<Base> def;
    CPtr<Base> fromNull(static_cast<Base*>(nullptr));
    CPtr<Base> fromNullptr = nullptr;
    for (const CPtr<Base>* p : {&def, &fromNull, &fromNullptr}) {
        EXPECT_TRUE(p->IsNull());
        EXPECT_FALSE(*p);
        EXPECT_EQ(*p, nullptr);
        EXPECT_EQ(p->RefCount(), 1);
    }
    // Copies of an empty pointer form a group like any other.
    CPtr<Base> copy = def;
    // The copy shares the count of def, although neither points at an object.
    EXPECT_EQ(def.RefCount(), 2);
}

TEST(CPtr, LastOfThreeCopiesDeletesTheObject)
{
    Counts counts;
    auto* a = new CPtr<Base>(new Derived(&counts));
    auto* b = new CPtr<Base>(*a);
    auto* c = new CPtr<Base>(*b);
    EXPECT_EQ(a->RefCount(), 3);
    EXPECT_EQ(a->Get(), c->Get());
    delete a;
    delete c;
    // The first and the last copy are gone, yet the middle one still keeps the object: ownership
    // does not depend on which pointer was created first.
    EXPECT_EQ(counts.baseDestroyed, 0);
    EXPECT_EQ(b->RefCount(), 1);
    delete b;
    EXPECT_EQ(counts.derivedDestroyed, 1);
    EXPECT_EQ(counts.baseDestroyed, 1);
}

TEST(CPtr, SelfAndGroupAssignmentKeepTheObject)
{
    Counts counts;
    CPtr<Base> p(new Base(&counts));
    CPtr<Base>& alias = p;
    // Releasing the old object before taking the new one would delete it here, because both sides
    // are the same and the count is 1.
    p = alias;
    EXPECT_EQ(p.RefCount(), 1);
    EXPECT_EQ(counts.baseDestroyed, 0);

    CPtr<Base> q = p;
    // Both sides already share one group, so each assignment must leave the count at 2 instead of
    // adding or losing a holder.
    p = q;
    q = p;
    EXPECT_EQ(p.RefCount(), 2);
    EXPECT_EQ(counts.baseDestroyed, 0);
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_EQ(p->counts, &counts);
}

namespace {
// Records what the holder points at while the old object is being destroyed.
struct Watcher {
    const CPtr<Watcher>* holder = nullptr;
    const Watcher** seen = nullptr;
    ~Watcher()
    {
        // Only the objects being replaced have these set. The replacements leave them null, so
        // they don't touch a holder that is itself being destroyed at the end of the test.
        if (holder && seen)
            *seen = holder->Get();
    }
};
}  // namespace

TEST(CPtr, ReplacingTheLastHolderInstallsTheNewObjectFirst)
{
    const Watcher* seen = nullptr;
    CPtr<Watcher> holder(new Watcher);
    holder->holder = &holder;
    holder->seen = &seen;
    CPtr<Watcher> replacement(new Watcher);
    Watcher* newObject = replacement.Get();

    // This drops the last reference to the first Watcher, whose destructor reads holder. It must
    // already find the new object there, not the one that is dying.
    holder = replacement;
    EXPECT_EQ(seen, newObject);
    EXPECT_EQ(holder.RefCount(), 2);

    seen = nullptr;
    CPtr<Watcher> third(new Watcher);
    third->holder = &third;
    third->seen = &seen;
    Watcher* raw = new Watcher;
    // Reset must keep the same order as assignment: install the new object, then destroy the old
    // one.
    third.Reset(raw);
    EXPECT_EQ(seen, raw);
}

TEST(CPtr, ResetNullAndResetReleaseTheOldObject)
{
    Counts counts;
    CPtr<Base> p(new Base(&counts));
    CPtr<Base> other = p;
    p.ResetNull();
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.RefCount(), 1);
    EXPECT_EQ(counts.baseDestroyed, 0);  // still held by other
    other.ResetNull();
    EXPECT_EQ(counts.baseDestroyed, 1);

    p.Reset(new Base(&counts));
    p.Reset(new Derived(&counts));
    // The second Reset destroyed the plain Base put in by the first, which adds to the one
    // released through other.
    EXPECT_EQ(counts.baseDestroyed, 2);
    p.Reset(nullptr);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(counts.derivedDestroyed, 1);
    // The Derived adds one to each counter, taking baseDestroyed from 2 to 3.
    EXPECT_EQ(counts.baseDestroyed, 3);
}

TEST(CPtr, FailedDynamicCastIsEmptyAndLeavesTheSource)
{
    Counts counts;
    CPtr<Base> source(new Other(&counts));
    CPtr<Derived> cast = CPtr<Derived>::DynamicCast(source);
    EXPECT_TRUE(cast.IsNull());
    // A failed cast yields an ordinary empty pointer with its own count, so the source still
    // counts 1 and not 2.
    EXPECT_EQ(cast.RefCount(), 1);
    EXPECT_EQ(source.RefCount(), 1);
    EXPECT_FALSE(source.DynamicCast<Derived>());

    CPtr<Base> empty;
    EXPECT_TRUE(CPtr<Derived>::DynamicCast(empty).IsNull());
    EXPECT_EQ(counts.baseDestroyed, 0);
}

TEST(CPtr, CastResultKeepsTheObjectAndDeletesItWhole)
{
    Counts counts;
    CPtr<Derived> cast;
    {
        CPtr<Base> source(new Derived(&counts));
        cast = source.DynamicCast<Derived>();
        ASSERT_FALSE(cast.IsNull());
        // The temporary returned by the cast is gone by now, leaving source and cast as the two
        // holders.
        EXPECT_EQ(source.RefCount(), 2);
        EXPECT_EQ(cast, source);
    }
    EXPECT_EQ(counts.baseDestroyed, 0);
    // The source has left its scope, so the cast result alone keeps the object alive.
    EXPECT_EQ(cast.RefCount(), 1);
    CPtr<Base> up = cast;  // converting copy joins the group
    EXPECT_EQ(up.RefCount(), 2);
    up.ResetNull();
    cast.ResetNull();
    EXPECT_EQ(counts.derivedDestroyed, 1);
    EXPECT_EQ(counts.baseDestroyed, 1);
}

namespace {
// Deleting a PlainDerived through a PlainBase pointer would be undefined behaviour, so the owner
// has to remember the type it was given.
struct PlainBase {  // no virtual destructor
    int* destroyed = nullptr;
};
struct PlainDerived : PlainBase {
    ~PlainDerived()
    {
        if (destroyed)
            ++*destroyed;
    }
};
}  // namespace

TEST(CPtr, OwningConstructionDeletesThroughTheTypeItWasGiven)
{
    int destroyed = 0;
    {
        auto* d = new PlainDerived;
        d->destroyed = &destroyed;
        // The constructor receives a PlainDerived pointer, and the delete must use that type even
        // though p only exposes PlainBase. Converting d to a PlainBase pointer first would lose
        // this.
        CPtr<PlainBase> p(d);
    }
    EXPECT_EQ(destroyed, 1);
}

namespace {
struct Node {
    explicit Node(int* c) : destroyed(c) {}
    ~Node() { ++*destroyed; }
    int* destroyed;
    CPtr<Node> next;
};
}  // namespace

TEST(CPtr, ObjectDestructorMayReleaseFurtherPointers)
{
    int destroyed = 0;
    {
        // Deleting the head destroys its next member, which releases the second node from within
        // the first one's destructor, and so on down the chain. The release code must therefore
        // cope with being entered again before it has returned.
        CPtr<Node> head(new Node(&destroyed));
        head->next.Reset(new Node(&destroyed));
        head->next->next.Reset(new Node(&destroyed));
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(CPtr, JanitorAllocationFailureDeletesTheGivenObject)
{
    Counts counts;
    Derived* raw = new Derived(&counts);
    // Set only after the Derived exists, so that the allocation that fails is the pointer's own
    // and not the object's.
    FailNextAllocations(1);
    EXPECT_THROW(CPtr<Base> p(raw), std::bad_alloc);
    EXPECT_EQ(counts.derivedDestroyed, 1);
    EXPECT_EQ(counts.baseDestroyed, 1);

    // Reset: the new object is deleted, the pointer keeps its old value.
    Counts kept;
    CPtr<Base> holder(new Base(&kept));
    Base* old = holder.Get();
    raw = new Derived(&counts);
    FailNextAllocations(1);
    EXPECT_THROW(holder.Reset(raw), std::bad_alloc);
    EXPECT_EQ(counts.derivedDestroyed, 2);
    EXPECT_EQ(holder.Get(), old);
    EXPECT_EQ(holder.RefCount(), 1);

    FailNextAllocations(1);
    // Emptying needs a new janitor too. When that can't be allocated, the old object must stay
    // held and undamaged.
    EXPECT_THROW(holder.ResetNull(), std::bad_alloc);
    EXPECT_EQ(holder.Get(), old);
    EXPECT_EQ(kept.baseDestroyed, 0);
    // Clears the request so that no later allocation in the process fails.
    FailNextAllocations(0);
}

TEST(CPtrThreads, GroupSharedAcrossThreadsIsDeletedOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    Counts counts;
    CPtr<Base> shared(new Derived(&counts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread gets its own copy, then copies and drops it repeatedly.
        threads.emplace_back([mine = shared] {
            for (int i = 0; i < kRounds; ++i) {
                // Each round raises and lowers the shared count through a copy, a cast and an
                // assignment, while c also drops the janitor it had when empty. Four threads with
                // 2000 rounds each make a lost update likely to show as a wrong count or an early
                // delete.
                CPtr<Base> a = mine;
                CPtr<Derived> b = CPtr<Derived>::DynamicCast(a);
                CPtr<Base> c;
                c = b;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // The threads' own copies ended with them, so only shared is left.
    EXPECT_EQ(shared.RefCount(), 1);
    EXPECT_EQ(counts.baseDestroyed, 0);
    shared.ResetNull();
    EXPECT_EQ(counts.derivedDestroyed, 1);
}
