#include "core/reporting/CLogging.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

namespace {

// Set while this thread runs listeners. A listener that logs (directly or
// through a helper that reports an assertion) would otherwise wait forever for
// the non-recursive logging mutex it already holds; such reports are dropped.
thread_local bool t_broadcasting = false;

struct BroadcastFlag {
    BroadcastFlag() { t_broadcasting = true; }
    ~BroadcastFlag() { t_broadcasting = false; }
};

}  // namespace

CLogging::CLogging() = default;
CLogging::~CLogging() = default;

template <class Call>
void CLogging::Broadcast(const Call& call)
{
    if (t_broadcasting)
        return;
    std::lock_guard<std::mutex> lock(CreationMutex());
    BroadcastFlag flag;
    for (CLogListener* listener : m_listeners) {
        if (listener)
            call(*listener);
    }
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
    std::lock_guard<std::mutex> lock(CreationMutex());
    m_listeners.push_back(listener);
}

void CLogging::RemoveListener(CLogListener* listener)
{
    std::lock_guard<std::mutex> lock(CreationMutex());
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CLogging::Cleanup()
{
    std::lock_guard<std::mutex> lock(CreationMutex());
    m_listeners.clear();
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
    if (path.compare(0, 4, "src/") == 0) {
        path.erase(0, 4);
    } else {
        const std::string::size_type src = path.rfind("/src/");
        if (src != std::string::npos)
            path.erase(0, src + 5);
    }
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path;
}

bool CheckAssertion(bool condition, const char* conditionText, const char* file, int line)
{
    if (!condition)
        AssertionFailed(conditionText ? conditionText : "", SourcePathForReport(file), line);
    return condition;
}

}  // namespace OrvalisSDK
