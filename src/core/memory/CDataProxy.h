#pragma once

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <vector>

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

// Holds the locks of one or more proxies (through LockAndTouch) for its whole life; null
// proxies are allowed and skipped. Several proxies are taken in address order, whatever
// order the caller names them in, so two operations on the same canvases in opposite roles
// (a.AddCanvas(b) and b.AddCanvas(a)) cannot deadlock: an operation names every proxy it
// uses in one locker, at its start. Holders may nest on one thread. See docs/locks.md.
class CDataProxyLocker {
public:
    explicit CDataProxyLocker(CDataProxy* proxy) : CDataProxyLocker(&proxy, 1) {}
    // Repeats are taken once.
    CDataProxyLocker(std::initializer_list<CDataProxy*> proxies)
        : CDataProxyLocker(proxies.begin(), proxies.size())
    {}
    CDataProxyLocker(CDataProxy* const* proxies, std::size_t count);
    ~CDataProxyLocker();
    CDataProxyLocker(const CDataProxyLocker&) = delete;
    CDataProxyLocker& operator=(const CDataProxyLocker&) = delete;

private:
    // Up to kInline proxies live in the locker itself; more go to m_more.
    static constexpr std::size_t kInline = 4;
    CDataProxy* m_inline[kInline] = {};
    std::vector<CDataProxy*> m_more;
    CDataProxy** m_proxies = m_inline;
    std::size_t m_count = 0;
};

}  // namespace OrvalisSDK
