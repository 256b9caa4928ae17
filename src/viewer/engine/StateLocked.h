#pragma once
// An object of the view engine reached from a host thread together with the engine's state
// lock: the lock is held for as long as this handle lives, so a caller can make several
// calls on the object without the engine thread painting in between. Keep it short-lived and
// never queue an engine command (paint, resize, a load) while holding it.

#include <mutex>
#include <utility>

namespace OrvalisSDK {

template <class T>
class StateLocked {
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    StateLocked(Lock lock, T* object) : m_lock(std::move(lock)), m_object(object) {}
    StateLocked(StateLocked&&) noexcept = default;
    StateLocked& operator=(StateLocked&&) noexcept = default;

    // Null when the engine has no such object (its start-up failed).
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    Lock m_lock;
    T* m_object;
};

}  // namespace OrvalisSDK
