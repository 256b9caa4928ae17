#include "platform/ProcessIdentity.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace OrvalisSDK {
namespace Platform {

namespace {

// The fields of /proc/<id>/stat after the command name, which may itself hold spaces and
// parentheses: the state is the first of them, the start time the twentieth.
bool ReadStat(std::uint64_t processId, char& state, std::uint64_t& startTime)
{
    if (processId == 0 || processId > std::uint64_t(INT_MAX))
        return false;
    std::ifstream in("/proc/" + std::to_string(processId) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
        if (i == 0)
            state = field.empty() ? '?' : field[0];
        if (i == 19) {
            try {
                startTime = std::stoull(field);
            } catch (...) {
                return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint64_t CurrentProcessId()
{
    return std::uint64_t(getpid());
}

std::uint64_t ProcessStartTime(std::uint64_t processId)
{
    char state = '?';
    std::uint64_t startTime = 0;
    if (!ReadStat(processId, state, startTime) || state == 'Z' || state == 'X')
        return 0;
    return startTime;
}

bool ProcessRuns(std::uint64_t processId, std::uint64_t startTime)
{
    const std::uint64_t now = ProcessStartTime(processId);
    return now != 0 && now == startTime;
}

}  // namespace Platform
}  // namespace OrvalisSDK
