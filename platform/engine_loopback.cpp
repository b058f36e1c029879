// Rendering an engine's loopback device, for hosts that only hold IOrvane.
#include "engine/orvane.h"
#include "platform/loopback_device.h"

extern "C" BOOL OrvaneRenderEngine(IOrvane* engine, void* out, DWORD frames)
{
    auto* owner = dynamic_cast<COrvane*>(engine);
    if (owner == nullptr || owner->m_directSound == nullptr)
        return FALSE;
    return OrvaneRenderLoopback(owner->m_directSound, out, frames);
}
