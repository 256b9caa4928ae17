#pragma once

#include <condition_variable>
#include <mutex>

namespace OrvalisSDK {

// Writer-preferring read/write lock: a writer that is waiting blocks readers
// that arrive after it. Neither mode is re-entrant, waits are untimed, and
// writers are not served in any particular order. Callers hold it through
// CSharedLockHolder / CExclusiveLockHolder.
class CReadWriteMutex {
public:
    CReadWriteMutex() = default;
    ~CReadWriteMutex() = default;  // no holder or waiter may remain

    void LockShared();
    void UnlockShared();
    void Lock();
    void Unlock();

    // Standard-library spelling, so std::shared_lock / std::unique_lock work.
    void lock_shared() { LockShared(); }
    void unlock_shared() { UnlockShared(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // Writers inside Lock() that have not yet taken the lock. A snapshot, for
    // diagnostics and tests; never a basis for locking decisions.
    int WaitingWriters() const;

    CReadWriteMutex(const CReadWriteMutex&) = delete;
    CReadWriteMutex& operator=(const CReadWriteMutex&) = delete;

private:
    mutable std::mutex m_mutex;
    int m_readers = 0;
    std::condition_variable m_readersGone;
    int m_waitingWriters = 0;
    bool m_writer = false;
    std::condition_variable m_writerGone;
};

// Scoped shared hold: locks in the constructor, releases on every path out.
class CSharedLockHolder {
public:
    explicit CSharedLockHolder(CReadWriteMutex* mutex) : m_mutex(mutex) { m_mutex->LockShared(); }
    explicit CSharedLockHolder(CReadWriteMutex& mutex) : CSharedLockHolder(&mutex) {}
    ~CSharedLockHolder() { m_mutex->UnlockShared(); }
    CSharedLockHolder(const CSharedLockHolder&) = delete;
    CSharedLockHolder& operator=(const CSharedLockHolder&) = delete;

private:
    CReadWriteMutex* m_mutex;
};

// Scoped exclusive hold.
class CExclusiveLockHolder {
public:
    explicit CExclusiveLockHolder(CReadWriteMutex* mutex) : m_mutex(mutex) { m_mutex->Lock(); }
    explicit CExclusiveLockHolder(CReadWriteMutex& mutex) : CExclusiveLockHolder(&mutex) {}
    ~CExclusiveLockHolder() { m_mutex->Unlock(); }
    CExclusiveLockHolder(const CExclusiveLockHolder&) = delete;
    CExclusiveLockHolder& operator=(const CExclusiveLockHolder&) = delete;

private:
    CReadWriteMutex* m_mutex;
};

}  // namespace OrvalisSDK
