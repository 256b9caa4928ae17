#pragma once
// The result codes shared by the render engine, its targets and its commands.

#include <cstdint>

namespace OrvalisSDK {

// Every int32 result of the render engine, its targets and its commands.
enum ERenderResult : int32_t {
    RENDER_OK = 0,
    RENDER_CANNOT_ACTIVATE = 1,      // the context could not be made current for a flush or a present
    RENDER_CURRENT_FAILED = 2,       // making the context current, or releasing it, failed
    RENDER_NO_CONTEXT = 3,           // no context, or the external context is not valid
    RENDER_NO_PIXEL_FORMAT = 9,      // no pixel format or no context could be created
    RENDER_NO_TARGET = 11,           // the renderer has no target or cannot activate it
    RENDER_COMMAND_THREW = 12,       // a render command threw
    RENDER_FRAMEBUFFER_FAILED = 16,  // framebuffer objects unsupported, or the framebuffer is incomplete
    RENDER_NO_SCENE = 17             // the engine was handed no scene root
};

}  // namespace OrvalisSDK
