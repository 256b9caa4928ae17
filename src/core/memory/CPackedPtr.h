#pragma once

#include <cstring>

namespace OrvalisSDK {

// A pointer kept in plain bytes. A record holding it needs only the alignment of its other
// fields, so records that exist by the million (triangles, their corners) carry no padding
// around their pointers. Trivially copyable; reads and writes cost one unaligned move.
template <typename T>
class CPackedPtr {
public:
    CPackedPtr() { Set(nullptr); }
    explicit CPackedPtr(T* pointer) { Set(pointer); }

    T* Get() const
    {
        T* pointer;
        std::memcpy(&pointer, m_bytes, sizeof pointer);
        return pointer;
    }
    void Set(T* pointer) { std::memcpy(m_bytes, &pointer, sizeof pointer); }

private:
    unsigned char m_bytes[sizeof(T*)];
};

}  // namespace OrvalisSDK
