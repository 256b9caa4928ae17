#pragma once
// The texture coordinates of one triangle corner, one per coordinate set. Nearly every corner
// carries one or two sets, and a model holds millions of corners: up to two live inside the
// list itself, so making, copying and dropping a corner costs no heap traffic. More sets go
// to a heap block the list owns. Reads and writes like a std::vector of CVector2.
//
// The list is 4-byte aligned and 20 bytes long (static_assert in the source): the heap block's
// address shares the inline bytes and the counts are 16-bit, so a corner packs into 72 bytes.
// A request for more than kMaxSize entries throws std::length_error, as std::vector does past
// max_size(), and leaves the list as it was.

#include "core/memory/CPackedPtr.h"
#include "scene/maths/CVector.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace OrvalisSDK {

class CTexCoordList {
public:
    static constexpr std::uint32_t kInline = 2;
    static constexpr std::size_t kMaxSize = UINT16_MAX;

    CTexCoordList() {}
    CTexCoordList(std::initializer_list<CVector2> values) { AssignRange(values.begin(), values.size()); }
    CTexCoordList(const CTexCoordList& other) { AssignRange(other.data(), other.m_size); }
    CTexCoordList(CTexCoordList&& other) noexcept { TakeFrom(other); }
    CTexCoordList& operator=(const CTexCoordList& other)
    {
        if (this != &other)
            AssignRange(other.data(), other.m_size);
        return *this;
    }
    CTexCoordList& operator=(CTexCoordList&& other) noexcept
    {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    CTexCoordList& operator=(std::initializer_list<CVector2> values)
    {
        AssignRange(values.begin(), values.size());
        return *this;
    }
    ~CTexCoordList() { Release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CVector2* data() { return OnHeap() ? m_store.heap.Get() : m_store.local; }
    const CVector2* data() const { return OnHeap() ? m_store.heap.Get() : m_store.local; }
    CVector2& operator[](std::size_t i) { return data()[i]; }
    const CVector2& operator[](std::size_t i) const { return data()[i]; }
    // True when the entries live in a heap block of the list's own (more than kInline were
    // ever reserved); false while they live inside the list.
    bool OnHeap() const { return m_capacity > kInline; }
    CVector2* begin() { return data(); }
    CVector2* end() { return data() + m_size; }
    const CVector2* begin() const { return data(); }
    const CVector2* end() const { return data() + m_size; }

    void clear() { m_size = 0; }
    // New entries take value; a shorter size drops the tail. Value may be an entry of this
    // list, which growing frees or overwrites: it is copied first, as in assign and push_back.
    void resize(std::size_t n, const CVector2& value = CVector2())
    {
        const CVector2 copy = value;
        Reserve(n);
        CVector2* values = data();
        for (std::size_t i = m_size; i < n; ++i)
            values[i] = copy;
        m_size = static_cast<std::uint16_t>(n);
    }
    void assign(std::size_t n, const CVector2& value)
    {
        const CVector2 copy = value;
        CheckSize(n);
        m_size = 0;
        resize(n, copy);
    }
    void push_back(const CVector2& value) { resize(m_size + 1, value); }

    bool operator==(const CTexCoordList& other) const
    {
        if (m_size != other.m_size)
            return false;
        for (std::uint32_t i = 0; i < m_size; ++i)
            if (!((*this)[i] == other[i]))
                return false;
        return true;
    }
    bool operator!=(const CTexCoordList& other) const { return !(*this == other); }

private:
    static_assert(std::is_trivially_copyable<CVector2>::value, "coordinates are copied as plain values");

    // Throws before anything changes when n entries do not fit the counts.
    static void CheckSize(std::size_t n)
    {
        if (n > kMaxSize)
            ThrowTooLong();
    }
    [[noreturn]] static void ThrowTooLong();

    void Reserve(std::size_t n)
    {
        if (n <= m_capacity)
            return;
        CheckSize(n);
        std::size_t capacity = std::size_t(m_capacity) * 2;
        if (capacity < n)
            capacity = n;
        if (capacity > kMaxSize)
            capacity = kMaxSize;
        CVector2* grown = new CVector2[capacity];
        const CVector2* old = data();
        const std::uint16_t size = m_size;
        for (std::uint16_t i = 0; i < size; ++i)
            grown[i] = old[i];
        Release();
        m_store.heap = CPackedPtr<CVector2>(grown);
        m_size = size;
        m_capacity = static_cast<std::uint16_t>(capacity);
    }
    void AssignRange(const CVector2* values, std::size_t n)
    {
        CheckSize(n);
        m_size = 0;
        Reserve(n);
        CVector2* target = data();
        for (std::size_t i = 0; i < n; ++i)
            target[i] = values[i];
        m_size = static_cast<std::uint16_t>(n);
    }
    void TakeFrom(CTexCoordList& other)
    {
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        if (other.OnHeap()) {
            m_store.heap = other.m_store.heap;
        } else {
            m_store.local[0] = other.m_store.local[0];
            m_store.local[1] = other.m_store.local[1];
        }
        other.m_size = 0;
        other.m_capacity = kInline;
    }
    // Back to the inline storage; the entries are gone.
    void Release()
    {
        if (OnHeap())
            delete[] m_store.heap.Get();
        m_capacity = kInline;
        m_size = 0;
    }

    // No member of pointer type, so the list needs only the 4-byte alignment of CVector2.
    union Store {
        Store() : local{} {}
        CPackedPtr<CVector2> heap;
        CVector2 local[kInline];
    } m_store;
    std::uint16_t m_size = 0;
    std::uint16_t m_capacity = kInline;
};

}  // namespace OrvalisSDK
