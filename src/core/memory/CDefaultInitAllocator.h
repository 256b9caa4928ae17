#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace OrvalisSDK {

// An allocator whose value-less construct leaves trivial elements uninitialised: a vector using it
// can be sized for data about to be written whole without first being filled with zeros.
template <class T>
struct CDefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = CDefaultInitAllocator<U>;
    };
    CDefaultInitAllocator() = default;
    template <class U>
    CDefaultInitAllocator(const CDefaultInitAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A vector whose resize leaves new elements uninitialised.
template <class T>
using UninitialisedVector = std::vector<T, CDefaultInitAllocator<T>>;

}  // namespace OrvalisSDK
