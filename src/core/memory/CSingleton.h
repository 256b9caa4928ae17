#pragma once

#include <atomic>
#include <mutex>

#include "core/memory/CCleanupInterface.h"
#include "core/memory/CleanupRegistry.h"

namespace OrvalisSDK {

// Creation policy: the singleton is a function-local static CVeil (derived from
// T, so T's constructor and destructor may stay protected). Its destruction runs
// from the library's exit-time list, i.e. in reverse order of first use. A
// constructor that throws leaves nothing behind and is retried on the next call.
template <class T>
class CStaticCreator {
public:
    static T* Create()
    {
        static CVeil s_object;
        return &s_object;
    }

private:
    struct CVeil : public T {
        CVeil() = default;
        // Marks the instance gone before T's own destructor runs, so nothing that
        // T's teardown triggers can reach the dying object through Instance().
        ~CVeil() { T::SingletonDying(); }
    };
};

// Base of every process-wide service (T derives CSingleton<T>). The object is
// built on first Instance(), listed in the cleanup registry while alive and
// destroyed at unload. Once destroyed, Instance() returns null: code that may
// run during unload (destructors of statics, logging) must test the result.
template <class T, class Creator = CStaticCreator<T>>
class CSingleton : public CCleanupInterface {
public:
    // Lock-free when the object exists; otherwise built under the creation
    // mutex. T's constructor must not call T::Instance().
    static T* Instance()
    {
        T* object = s_instance.load(std::memory_order_acquire);
        if (object)
            return object;
        std::lock_guard<std::mutex> lock(s_creationMutex);
        object = s_instance.load(std::memory_order_acquire);
        if (!object && !s_dead.load(std::memory_order_acquire)) {
            object = Creator::Create();
            s_instance.store(object, std::memory_order_release);
        }
        return object;
    }

    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

protected:
    CSingleton() { RegisterCleanup(this); }
    // Also runs when T's constructor throws: the object was never published,
    // so only the registration is undone and a later Instance() retries.
    ~CSingleton() override { UnregisterCleanup(this); }

    // Called by the creation policy when a published object starts to die:
    // from then on Instance() returns null instead of rebuilding or reaching it.
    static void SingletonDying()
    {
        s_dead.store(true, std::memory_order_release);
        s_instance.store(nullptr, std::memory_order_release);
    }

private:
    // Constant-initialised: usable before any static constructor has run and
    // never destroyed in a way that matters at unload.
    inline static std::atomic<T*> s_instance{nullptr};
    inline static std::atomic<bool> s_dead{false};
    inline static std::mutex s_creationMutex;
};

}  // namespace OrvalisSDK
