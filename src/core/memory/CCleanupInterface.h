#pragma once

namespace OrvalisSDK {

// Implemented by every singleton: lets whoever embeds the library release a
// singleton's resources before unloading it. Nothing inside the library calls
// Cleanup; the object stays valid afterwards.
class CCleanupInterface {
public:
    virtual ~CCleanupInterface() = default;
    virtual void Cleanup() = 0;
};

}  // namespace OrvalisSDK
