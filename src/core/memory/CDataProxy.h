#pragma once

#include <cstddef>
#include <mutex>

namespace OrvalisSDK {

// Base of every canvas: an object whose bulk data the data manager could compress while it
// is idle. The recursive lock serialises every use of the data; CDataProxyLocker takes it,
// brings compressed data back and stamps the time of use.
class CDataProxy {
public:
    enum EState { kResident = 0, kCompressed = 1, kNoData = 224 };

    CDataProxy();
    virtual ~CDataProxy();
    CDataProxy(const CDataProxy&) = delete;
    CDataProxy& operator=(const CDataProxy&) = delete;

    // Move the data into compressed form (state kCompressed) / restore it (kResident).
    virtual bool Compress() = 0;
    virtual bool Decompress() = 0;
    // Bytes held now (compressed size when compressed) / bytes of the uncompressed data.
    virtual std::size_t MemorySize() = 0;
    virtual std::size_t DataSize() = 0;

    // Takes the lock (recursively), restores compressed data and stamps the last use with
    // the data manager's clock. Always true.
    bool LockAndTouch();
    // The lock alone, without restoring or stamping.
    void Lock() { m_lock.lock(); }
    // Takes the lock only if no other thread holds it.
    bool TryLock() { return m_lock.try_lock(); }
    // Releases one level of the lock.
    void Unlock() { m_lock.unlock(); }

    // Read and written under the proxy's lock (or before the proxy is shared).
    int State() const { return m_state; }
    unsigned LastUse() const { return m_lastUse; }
    void SetLastUse(unsigned seconds) { m_lastUse = seconds; }

protected:
    void SetState(int state) { m_state = state; }

private:
    std::recursive_mutex m_lock;
    int m_state = kNoData;
    unsigned m_lastUse = 0;  // seconds of CDataManager::Clock
};

// Holds a proxy's lock (through LockAndTouch) for its whole life; a null proxy is allowed.
// Holders may nest on one thread.
class CDataProxyLocker {
public:
    explicit CDataProxyLocker(CDataProxy* proxy) : m_proxy(proxy)
    {
        if (m_proxy != nullptr)
            m_proxy->LockAndTouch();
    }
    ~CDataProxyLocker()
    {
        if (m_proxy != nullptr)
            m_proxy->Unlock();
    }
    CDataProxyLocker(const CDataProxyLocker&) = delete;
    CDataProxyLocker& operator=(const CDataProxyLocker&) = delete;

private:
    CDataProxy* m_proxy;
};

}  // namespace OrvalisSDK
