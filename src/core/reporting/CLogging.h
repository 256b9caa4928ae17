#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

struct CLoggingEnums {};

// Receives the reports broadcast by CLogging. Listeners run on the thread that
// logged, with no logging lock held: a listener may take any lock of the engine
// (a canvas's, say) even when the report was raised while another thread holds
// it, and may add or remove listeners. Reports from several threads may reach
// a listener at the same time: a listener guards its own state.
class CLogListener {
public:
    virtual ~CLogListener() = default;
    virtual void OnAssertion(const std::string& condition, const std::string& sourcePath, int line) = 0;
    virtual void OnMessage(const std::string& text) = 0;
    virtual void OnTrace(const std::string& text) = 0;
};

// Carries assertion reports, messages and traces to listeners. The library
// registers no listener itself, so by default every report is dropped. A
// broadcast takes the current listener list under the logging mutex and calls
// the listeners after releasing it, so reports from several threads may reach a
// listener at once. A report made from inside a listener on the same thread is
// dropped rather than recursing.
class CLogging : public CLoggingEnums, public CSingleton<CLogging> {
public:
    void ReportAssertion(const std::string& condition, const std::string& sourcePath, int line);
    void Message(const std::string& text);
    void Trace(const std::string& text);

    // The list does not own its listeners; a listener must be removed before it
    // dies. Adding the same listener twice makes it hear every report twice.
    void AddListener(CLogListener* listener);
    // Removes every entry of listener; an unknown listener is ignored. Returns
    // once no broadcast on another thread can still call it, so the listener
    // may be destroyed right after. Called from inside a listener, it does not
    // wait for the caller's own broadcast.
    void RemoveListener(CLogListener* listener);

    // Empties the listener list, waiting as RemoveListener does.
    void Cleanup() override;

protected:
    CLogging();
    ~CLogging() override;

private:
    using ListenerList = std::vector<CLogListener*>;

    template <class Call>
    void Broadcast(const Call& call);
    // Publishes a changed copy of the list; with wait, returns once every
    // broadcast of an older list on another thread has ended. Takes m_mutex.
    template <class Change>
    void ChangeListeners(const Change& change, bool wait);

    // Guards the fields below; never held while a listener runs. Its own mutex,
    // not the singleton's creation mutex.
    std::mutex m_mutex;
    std::condition_variable m_broadcastEnded;
    // Replaced whole, never changed in place: a broadcast keeps its own reference.
    std::shared_ptr<const ListenerList> m_listeners = std::make_shared<const ListenerList>();
    // Bumped with every new list; broadcasts in flight by the generation they read.
    std::uint64_t m_generation = 0;
    std::map<std::uint64_t, int> m_inFlight;
};

// The system's assertion report: the condition's source text, the source path
// relative to the source tree and the line. Only broadcast; the caller goes on
// with its own failure path. Safe during unload (dropped once logging is gone).
void AssertionFailed(const std::string& condition, const std::string& sourcePath, int line);
void LogMessage(const std::string& text);
void LogTrace(const std::string& text);

// Reports a false condition through AssertionFailed with the path made
// relative to src/, and returns the condition. Used through QUEN_ASSERT.
bool CheckAssertion(bool condition, const char* conditionText, const char* file, int line);

// "src/core/CPtr.cpp" (any prefix) -> "core/CPtr"; other paths lose only
// their extension.
std::string SourcePathForReport(const char* file);

}  // namespace OrvalisSDK

// if (!QUEN_ASSERT(list != NULL)) return false;
#define QUEN_ASSERT(cond) ::OrvalisSDK::CheckAssertion(static_cast<bool>(cond), #cond, __FILE__, __LINE__)

// As QUEN_ASSERT, but reports the given text in place of the condition's own
// source text: used where the report must read as the historic condition
// (listeners and logs match on it) rather than as today's expression.
// if (!QUEN_CHECK(count <= limit, "m_count <= MAX")) return;
#define QUEN_CHECK(cond, text) ::OrvalisSDK::CheckAssertion(static_cast<bool>(cond), text, __FILE__, __LINE__)
