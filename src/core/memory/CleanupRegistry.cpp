#include "core/memory/CleanupRegistry.h"

#include <algorithm>
#include <mutex>

namespace OrvalisSDK {

namespace {

struct RegistryState {
    std::recursive_mutex lock;
    std::vector<CCleanupInterface*> entries;
};

// Made at the first registration and deliberately never freed: singletons
// unregister from their destructors at unload, in an order no static
// destructor of ours could be placed after.
RegistryState& State()
{
    static RegistryState* state = new RegistryState;
    return *state;
}

}  // namespace

void CleanupRegistry::Register(CCleanupInterface* object)
{
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.entries.push_back(object);
}

void CleanupRegistry::Unregister(CCleanupInterface* object)
{
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.entries.erase(std::remove(state.entries.begin(), state.entries.end(), object), state.entries.end());
}

std::vector<CCleanupInterface*> CleanupRegistry::Snapshot()
{
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.entries;
}

}  // namespace OrvalisSDK
