/*
 * Counts the entries of /proc/self/task, one per live thread, passing over dot names; 0 when it
 * cannot be opened.
 */
#include "support/ProcessThreads.h"

#include <dirent.h>

namespace OrvalisSDK {
namespace TestSupport {

int CountProcessThreads()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

}  // namespace TestSupport
}  // namespace OrvalisSDK
