#pragma once
// The temporary folders of this process that must not outlive it, and the gate each step that
// writes into them passes. A stop by signal closes the gate (the steps under way finish first),
// removes the folders and ends the process, so nothing is written there after the removal.

#include <string>

namespace OrvalisSDK {

class CTempFolders {
public:
    static void Register(const std::string& folder);
    static void Unregister(const std::string& folder);

    // Held around each step that makes or writes something in a registered folder, and around
    // making one. Passes nest on a thread. Once the gate is closed a new pass waits for good: the
    // process is ending.
    class Pass {
    public:
        Pass();
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
    };

    // Closes the gate for good once the steps under way are done, then removes every registered
    // folder with all it holds (symbolic links inside are removed, never followed). For the
    // process's last moments only.
    static void CloseAndRemoveAll();
};

}  // namespace OrvalisSDK
