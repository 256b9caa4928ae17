#pragma once
// Hooks around the creation of a child process by fork, for state that threads of this process
// hold and that the child, which has only the forking thread, cannot use as it is.

namespace OrvalisSDK {
namespace Platform {

// Runs prepare on the forking thread before each fork, then parent in the parent or child in
// the child, on that same thread. Handlers registered later prepare first and finish last.
// False where the system refused to register them.
bool OnFork(void (*prepare)(), void (*parent)(), void (*child)());

}  // namespace Platform
}  // namespace OrvalisSDK
