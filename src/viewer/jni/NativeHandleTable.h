#pragma once
// The process-wide table through which every host object's handle field refers to a native
// object. A field holds a small positive handle, never an address: a stale, forged or
// wrong-kind handle from the host finds nothing instead of reaching freed memory.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace OrvalisSDK {

enum EHandleKind : int32_t {
    HK_ENGINE = 1,       // a ViewEngine
    HK_REPORTER = 2,     // a BasicProgressReporter
    HK_DIAGNOSTICS = 3,  // a DiagnosticTester
};

class NativeHandleTable {
public:
    // The table of the process, made on first use and kept until unload.
    static NativeHandleTable& Instance();

    // A table whose first handle is firstHandle (1 for the process's table).
    explicit NativeHandleTable(int32_t firstHandle = 1);
    NativeHandleTable(const NativeHandleTable&) = delete;
    NativeHandleTable& operator=(const NativeHandleTable&) = delete;

    // Keeps the object alive under a new handle: the next value of a counter that wraps from
    // 2^31 - 1 to 1 and skips handles still in use. 0 for a null object.
    int32_t Register(EHandleKind kind, std::shared_ptr<void> object);

    // The object of a live handle of that kind, or null. The reference keeps the object
    // alive for the caller even when another thread removes the entry meanwhile.
    std::shared_ptr<void> Lookup(int32_t handle, EHandleKind kind) const;
    template <class T>
    std::shared_ptr<T> Find(int32_t handle, EHandleKind kind) const
    {
        return std::static_pointer_cast<T>(Lookup(handle, kind));
    }

    // Removes the entry and hands back its reference, so the object dies (when that was the
    // last reference) outside the table's lock, on the caller's thread. Null when unknown.
    std::shared_ptr<void> Remove(int32_t handle);
    // The same only when the entry is of that kind: a host field holding another kind's
    // handle (stale or forged) cannot remove that object.
    std::shared_ptr<void> Remove(int32_t handle, EHandleKind kind);

    size_t Size() const;

private:
    struct Entry {
        EHandleKind kind;
        std::shared_ptr<void> object;
    };

    // Any kind when kind is null.
    std::shared_ptr<void> RemoveEntry(int32_t handle, const EHandleKind* kind);

    mutable std::mutex m_lock;
    std::map<int32_t, Entry> m_entries;
    int32_t m_next;
};

}  // namespace OrvalisSDK
