/*
 * Registers fork handlers through pthread_atfork and turns its zero success code into true.
 */
#include "platform/ProcessFork.h"

#include <pthread.h>

namespace OrvalisSDK {
namespace Platform {

bool OnFork(void (*prepare)(), void (*parent)(), void (*child)())
{
    return pthread_atfork(prepare, parent, child) == 0;
}

}  // namespace Platform
}  // namespace OrvalisSDK
