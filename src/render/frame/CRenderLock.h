#pragma once
// The process-wide lock that makes every drain of every engine run alone:
// held from before a drain's first command to after its last. It is its own
// mutex, apart from the singleton's creation mutex, and is taken through
// CRenderLockGuard so that nothing thrown can leave it held. Not re-entrant: a
// command must never start a drain. Its rank among the engine's locks is in
// docs/locks.md.

#include <atomic>
#include <mutex>
#include <thread>

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

class CRenderThread;

class CRenderLock : public CSingleton<CRenderLock> {
public:
    // Waits for the lock, then records owner as holding it. A call from the
    // thread that already holds it (a drain inside a drain) is reported and
    // refused with false instead of deadlocking.
    bool Acquire(CRenderThread* owner);
    // When owner holds the lock: releases it and answers true; otherwise
    // changes nothing and answers false.
    bool Release(CRenderThread* owner);
    // Whether the calling thread holds the lock.
    bool HeldByCallingThread() const;

    // Nothing to release early.
    void Cleanup() override {}

protected:
    CRenderLock() = default;
    ~CRenderLock() override = default;

private:
    std::mutex m_mutex;
    // Written only while the mutex is held; atomics because the re-entry
    // test reads them from threads that do not hold it.
    std::atomic<CRenderThread*> m_owner{nullptr};
    std::atomic<bool> m_locked{false};
    std::atomic<std::thread::id> m_ownerThread{std::thread::id()};
};

// Holds the render lock for owner from construction to destruction. Held() is
// false when the lock was refused (a drain inside a drain) or when the library
// is unloading and the lock is gone (no other drain can run then).
class CRenderLockGuard {
public:
    explicit CRenderLockGuard(CRenderThread* owner);
    ~CRenderLockGuard();
    CRenderLockGuard(const CRenderLockGuard&) = delete;
    CRenderLockGuard& operator=(const CRenderLockGuard&) = delete;

    // Whether the caller may drain: the lock is held, or there is no lock to hold.
    bool MayDrain() const { return m_lock == nullptr || m_held; }

private:
    CRenderLock* m_lock;
    CRenderThread* m_owner;
    bool m_held = false;
};

}  // namespace OrvalisSDK
