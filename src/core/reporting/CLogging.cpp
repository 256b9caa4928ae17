/*
 * Fans each report out to the listeners from an immutable list that is swapped whole on every
 * change. The free functions reach the singleton, whose report methods go through Broadcast, while
 * list edits go through ChangeListeners. The two meet in m_inFlight, a count of running broadcasts
 * per list generation, which lets a removal wait until older lists are out of use.
 */
#include "core/reporting/CLogging.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

namespace {

// Set while this thread runs listeners. A listener that logs (directly or
// through a helper that reports an assertion) would otherwise recurse without
// end; such reports are dropped. The generation is that of the list the
// thread's broadcast reads, so RemoveListener from a listener does not wait
// for its own caller.
thread_local bool t_broadcasting = false;
thread_local std::uint64_t t_generation = 0;

}  // namespace

CLogging::CLogging() = default;
CLogging::~CLogging() = default;

template <class Call>
void CLogging::Broadcast(const Call& call)
{
    if (t_broadcasting)
        return;
    std::shared_ptr<const ListenerList> listeners;
    std::uint64_t generation = 0;
    {
        // List, generation and count are taken under one lock. Otherwise a removal could slip in
        // between, find no broadcast to wait for and return while this thread still goes on to
        // call the removed listener.
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
        generation = m_generation;
        ++m_inFlight[generation];
    }
    // Ends the broadcast even when a listener throws.
    struct Flight {
        CLogging& logging;
        std::uint64_t generation;
        Flight(CLogging& l, std::uint64_t g) : logging(l), generation(g)
        {
            t_broadcasting = true;
            t_generation = g;
        }
        ~Flight()
        {
            t_broadcasting = false;
            {
                std::lock_guard<std::mutex> lock(logging.m_mutex);
                // The entry must exist: this broadcast's own increment holds its count at 1 or
                // more until here.
                auto found = logging.m_inFlight.find(generation);
                if (--found->second == 0)
                    logging.m_inFlight.erase(found);
            }
            logging.m_broadcastEnded.notify_all();
        }
    } flight(*this, generation);
    for (CLogListener* listener : *listeners) {
        if (listener)
            call(*listener);
    }
}

template <class Change>
void CLogging::ChangeListeners(const Change& change, bool wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ListenerList listeners = *m_listeners;
    change(listeners);
    m_listeners = std::make_shared<const ListenerList>(std::move(listeners));
    const std::uint64_t current = ++m_generation;
    if (!wait)
        return;
    // Waiting releases m_mutex, so running broadcasts can end. Say two broadcasts read generation
    // 4, one of them this thread's, and the change makes current 5: the count 2 exceeds own 1, so
    // it waits; once the other ends, 1 no longer exceeds 1 and it returns.
    m_broadcastEnded.wait(lock, [&] {
        for (const auto& entry : m_inFlight) {
            // The map is ordered, so the scan can stop here: this broadcast and later ones read a
            // list that has the change.
            if (entry.first >= current)
                break;
            const int own = t_broadcasting && t_generation == entry.first ? 1 : 0;
            if (entry.second > own)
                return false;
        }
        return true;
    });
}

void CLogging::ReportAssertion(const std::string& condition, const std::string& sourcePath, int line)
{
    Broadcast([&](CLogListener& l) { l.OnAssertion(condition, sourcePath, line); });
}

void CLogging::Message(const std::string& text)
{
    Broadcast([&](CLogListener& l) { l.OnMessage(text); });
}

void CLogging::Trace(const std::string& text)
{
    Broadcast([&](CLogListener& l) { l.OnTrace(text); });
}

void CLogging::AddListener(CLogListener* listener)
{
    ChangeListeners([&](ListenerList& listeners) { listeners.push_back(listener); }, false);
}

void CLogging::RemoveListener(CLogListener* listener)
{
    ChangeListeners(
        [&](ListenerList& listeners) {
            listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
        },
        true);
}

void CLogging::Cleanup()
{
    ChangeListeners([](ListenerList& listeners) { listeners.clear(); }, true);
}

void AssertionFailed(const std::string& condition, const std::string& sourcePath, int line)
{
    if (CLogging* logging = CLogging::Instance())
        logging->ReportAssertion(condition, sourcePath, line);
}

void LogMessage(const std::string& text)
{
    if (CLogging* logging = CLogging::Instance())
        logging->Message(text);
}

void LogTrace(const std::string& text)
{
    if (CLogging* logging = CLogging::Instance())
        logging->Trace(text);
}

std::string SourcePathForReport(const char* file)
{
    std::string path = file ? file : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    // A path that starts with src/ has no slash before it for the search below to match.
    if (path.compare(0, 4, "src/") == 0) {
        path.erase(0, 4);
    } else {
        // The last match wins: "/src/lib/src/core/A.cpp" becomes "core/A".
        const std::string::size_type src = path.rfind("/src/");
        if (src != std::string::npos)
            path.erase(0, src + 5);
    }
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so "a.b/file" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path;
}

bool CheckAssertion(bool condition, const char* conditionText, const char* file, int line)
{
    // The path is built on failure alone, which keeps a passing check cheap.
    if (!condition)
        AssertionFailed(conditionText ? conditionText : "", SourcePathForReport(file), line);
    return condition;
}

}  // namespace OrvalisSDK
