#pragma once
// The process-wide lock that makes every drain of every engine run alone:
// held from before a drain's first command to after its last. The lock is the
// singleton's creation mutex, so one mutex guards both the object's creation
// and the drains. Not re-entrant: a command must never start a drain.

#include <atomic>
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
    // Written only while the mutex is held; atomics because the re-entry
    // test reads them from threads that do not hold it.
    std::atomic<CRenderThread*> m_owner{nullptr};
    std::atomic<bool> m_locked{false};
    std::atomic<std::thread::id> m_ownerThread{std::thread::id()};
};

}  // namespace OrvalisSDK
