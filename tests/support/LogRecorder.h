#pragma once
// Records the reports broadcast by logging while it lives: the condition text of every
// assertion, every message, and how many traces. Listens from construction to destruction.
// Reports from several threads may arrive at once; each is recorded under the recorder's
// own mutex. Read the fields once the reporting threads are done.

#include "core/reporting/CLogging.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace TestSupport {

class LogRecorder : public CLogListener {
public:
    LogRecorder() { CLogging::Instance()->AddListener(this); }
    ~LogRecorder() override { CLogging::Instance()->RemoveListener(this); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void OnAssertion(const std::string& condition, const std::string&, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        assertions.push_back(condition);
    }
    void OnMessage(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        messages.push_back(text);
    }
    void OnTrace(const std::string&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++traces;
    }

    // Whether an assertion with exactly this condition text was reported.
    bool Asserted(const std::string& condition) const
    {
        return std::find(assertions.begin(), assertions.end(), condition) != assertions.end();
    }

    std::vector<std::string> assertions;
    std::vector<std::string> messages;
    int traces = 0;

private:
    std::mutex m_mutex;
};

}  // namespace TestSupport
}  // namespace OrvalisSDK
