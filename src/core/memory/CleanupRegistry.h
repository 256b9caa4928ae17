#pragma once

#include <vector>

#include "core/memory/CCleanupInterface.h"

namespace OrvalisSDK {

// The process-wide list of live singletons, in registration order. Its list and
// lock are never destroyed, so singletons may unregister at any point of unload.
// Safe from any thread.
class CleanupRegistry {
public:
    static void Register(CCleanupInterface* object);
    // Removes every entry equal to object; an unlisted pointer is ignored.
    static void Unregister(CCleanupInterface* object);
    // A copy of the list, first registration first.
    static std::vector<CCleanupInterface*> Snapshot();
};

inline void RegisterCleanup(CCleanupInterface* object)
{
    CleanupRegistry::Register(object);
}
inline void UnregisterCleanup(CCleanupInterface* object)
{
    CleanupRegistry::Unregister(object);
}

}  // namespace OrvalisSDK
