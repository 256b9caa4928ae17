#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace OrvalisSDK {

namespace NPtrDetails {

// Reference-count record shared by every CPtr of one group. The count is
// atomic: a shader's or reporter's last reference may drop on a host thread
// while the engine thread copies another member of the same group.
class CJanitorBase {
public:
    CJanitorBase() noexcept : m_count(1) {}
    virtual ~CJanitorBase();
    // Called exactly once, when the count falls to 0, before the janitor dies.
    virtual void Dispose() = 0;

    std::atomic<std::int64_t> m_count;

    CJanitorBase(const CJanitorBase&) = delete;
    CJanitorBase& operator=(const CJanitorBase&) = delete;
};

// Janitor of an empty pointer: owns nothing.
class CNullJanitor final : public CJanitorBase {
public:
    void Dispose() override;
};

template <class T>
void DeleteIfNotNull(T* p)
{
    static_assert(sizeof(T) > 0, "cannot delete an incomplete type");
    if (p)
        delete p;
}

// Janitor that owns one object and deletes it through the static type it was
// created with (the most derived type the owning construction saw).
template <class T>
class CDeletingJanitor final : public CJanitorBase {
public:
    explicit CDeletingJanitor(T* object) noexcept : m_object(object) {}
    void Dispose() override { DeleteIfNotNull(m_object); }

private:
    T* m_object;
};

}  // namespace NPtrDetails

// Shared owning pointer: the object and a janitor holding the group's count.
// Even an empty CPtr owns a janitor. The last release deletes the object, then
// the janitor. Copying is thread-safe between threads that each hold their own
// CPtr value; one CPtr variable must not be written by two threads at once.
template <class T>
class CPtr {
public:
    using element_type = T;

    // Empty pointer with a CNullJanitor of count 1.
    CPtr() : m_object(nullptr), m_janitor(new NPtrDetails::CNullJanitor) {}
    CPtr(std::nullptr_t) : CPtr() {}

    // Owning construction. The object is handed over exactly once; if the
    // janitor cannot be allocated, the object is deleted and the failure
    // propagates.
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    explicit CPtr(U* p) : m_object(p), m_janitor(MakeJanitor(p))
    {}

    CPtr(const CPtr& other) noexcept : m_object(other.m_object), m_janitor(other.m_janitor)
    {
        AddRef(m_janitor);
    }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    CPtr(const CPtr<U>& other) noexcept : m_object(other.m_object), m_janitor(other.m_janitor)
    {
        AddRef(m_janitor);
    }

    ~CPtr() { Release(m_janitor); }

    // The source's count goes up before the old janitor is released, so
    // assigning a pointer to itself or to a member of its own group is safe.
    CPtr& operator=(const CPtr& other) noexcept
    {
        Assign(other.m_object, other.m_janitor);
        return *this;
    }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    CPtr& operator=(const CPtr<U>& other) noexcept
    {
        Assign(other.m_object, other.m_janitor);
        return *this;
    }

    // Releases the object; the pointer becomes empty with a fresh null janitor.
    // An allocation failure leaves the pointer unchanged.
    void ResetNull()
    {
        NPtrDetails::CJanitorBase* fresh = new NPtrDetails::CNullJanitor;
        NPtrDetails::CJanitorBase* old = m_janitor;
        m_object = nullptr;
        m_janitor = fresh;
        Release(old);
    }

    // Takes ownership of p (as the owning constructor) and releases the old
    // object. If the janitor cannot be allocated, p is deleted, the pointer
    // keeps its old value and the failure propagates.
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    void Reset(U* p)
    {
        NPtrDetails::CJanitorBase* fresh = MakeJanitor(p);
        NPtrDetails::CJanitorBase* old = m_janitor;
        m_object = p;
        m_janitor = fresh;
        Release(old);
    }
    void Reset(std::nullptr_t) { ResetNull(); }

    // Run-time checked down-cast: CPtr<Derived>::DynamicCast(base). The result
    // shares the source's janitor; a failed cast or an empty source gives an
    // empty pointer. The source is never changed.
    template <class U>
    static CPtr DynamicCast(const CPtr<U>& source)
    {
        T* cast = dynamic_cast<T*>(source.m_object);
        if (!cast)
            return CPtr();
        return CPtr(cast, source.m_janitor);
    }

    // The same cast written from the source: base.DynamicCast<Derived>().
    template <class U>
    CPtr<U> DynamicCast() const
    {
        return CPtr<U>::DynamicCast(*this);
    }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool IsNull() const noexcept { return m_object == nullptr; }

    // Number of CPtr values in this group (1 for a lone or empty pointer). A
    // snapshot only; a cache may use it to find entries that only it holds.
    std::int64_t RefCount() const noexcept { return m_janitor->m_count.load(std::memory_order_acquire); }

    void Swap(CPtr& other) noexcept
    {
        std::swap(m_object, other.m_object);
        std::swap(m_janitor, other.m_janitor);
    }

private:
    template <class U>
    friend class CPtr;

    // Joins an existing group (used by casts).
    CPtr(T* object, NPtrDetails::CJanitorBase* janitor) noexcept : m_object(object), m_janitor(janitor)
    {
        AddRef(m_janitor);
    }

    template <class U>
    static NPtrDetails::CJanitorBase* MakeJanitor(U* p)
    {
        if (!p)
            return new NPtrDetails::CNullJanitor;
        try {
            return new NPtrDetails::CDeletingJanitor<U>(p);
        } catch (...) {
            NPtrDetails::DeleteIfNotNull(p);
            throw;
        }
    }

    static void AddRef(NPtrDetails::CJanitorBase* janitor) noexcept
    {
        janitor->m_count.fetch_add(1, std::memory_order_relaxed);
    }

    // The object is disposed before its janitor is freed, so the object's
    // destructor may release further CPtr values.
    static void Release(NPtrDetails::CJanitorBase* janitor) noexcept
    {
        if (janitor->m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            janitor->Dispose();
            delete janitor;
        }
    }

    void Assign(T* object, NPtrDetails::CJanitorBase* janitor) noexcept
    {
        AddRef(janitor);
        NPtrDetails::CJanitorBase* old = m_janitor;
        m_object = object;
        m_janitor = janitor;
        Release(old);
    }

    T* m_object;
    NPtrDetails::CJanitorBase* m_janitor;
};

template <class T, class U>
bool operator==(const CPtr<T>& a, const CPtr<U>& b) noexcept
{
    return a.Get() == b.Get();
}
template <class T, class U>
bool operator!=(const CPtr<T>& a, const CPtr<U>& b) noexcept
{
    return a.Get() != b.Get();
}
template <class T>
bool operator==(const CPtr<T>& a, std::nullptr_t) noexcept
{
    return a.Get() == nullptr;
}
template <class T>
bool operator==(std::nullptr_t, const CPtr<T>& a) noexcept
{
    return a.Get() == nullptr;
}
template <class T>
bool operator!=(const CPtr<T>& a, std::nullptr_t) noexcept
{
    return a.Get() != nullptr;
}
template <class T>
bool operator!=(std::nullptr_t, const CPtr<T>& a) noexcept
{
    return a.Get() != nullptr;
}
// Ordering by object address, for ordered containers keyed by identity.
template <class T>
bool operator<(const CPtr<T>& a, const CPtr<T>& b) noexcept
{
    return std::less<T*>()(a.Get(), b.Get());
}

}  // namespace OrvalisSDK

namespace std {
template <class T>
struct hash<OrvalisSDK::CPtr<T>> {
    size_t operator()(const OrvalisSDK::CPtr<T>& p) const noexcept { return hash<T*>()(p.Get()); }
};
}  // namespace std
