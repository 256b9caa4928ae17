#pragma once

#include <mutex>

namespace OrvalisSDK {

// A process-wide setting of several fields (limits that hold for every import from now on): set
// on one thread, read whole on another, never half old and half new.
template <class T>
class CSharedSetting {
public:
    explicit CSharedSetting(const T& value) : m_value(value) {}

    void Set(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
    }
    T Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
};

}  // namespace OrvalisSDK
