#pragma once
// A render request: posted to an engine's render queue, which owns it until
// the drain has run it and deleted it. A command carries its data by value
// (shared objects through their own CPtr) and reaches GL only through the
// renderer handed to Execute, on the draining thread.

#include <cstdint>

namespace OrvalisSDK {

class CRenderer;

class CRenderCommand {
public:
    CRenderCommand() = default;
    virtual ~CRenderCommand();
    CRenderCommand(const CRenderCommand&) = delete;
    CRenderCommand& operator=(const CRenderCommand&) = delete;

    // Runs the request; 0 on success, else a render result code.
    virtual int32_t Execute(CRenderer& renderer) = 0;
    // True only for the command that ends a drain without running.
    virtual bool IsExit();
};

// Ends the drain that meets it: deleted there without running.
class CRenderExitCmd : public CRenderCommand {
public:
    int32_t Execute(CRenderer& renderer) override;
    bool IsExit() override;
};

}  // namespace OrvalisSDK
