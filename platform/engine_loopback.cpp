// Rendering an engine's loopback device, for hosts that only hold IOrvane.
#include "engine/orvane.h"
#include "platform/loopback_device.h"

extern "C" BOOL OrvaneRenderEngine(IOrvane* engine, void* out, DWORD frames)
{
    auto* owner = dynamic_cast<COrvane*>(engine);
    if (owner == nullptr || owner->m_directSound == nullptr)
        return FALSE;
    // Rings of sounds whose decode goes on are written ahead of every step,
    // waiting for the decode: the same calls render the same samples
    // whatever the threads do. A step is a whole number of the mixer's own
    // blocks, so that steps mix as one call would, and at most half a
    // second at output rates of 8192 Hz and more, well within the second
    // and a half a ring holds written ahead.
    constexpr DWORD kStep = 4096;
    const DWORD frameBytes = OrvaneLoopbackFrameBytes(owner->m_directSound);
    if (frameBytes == 0)
        return FALSE;
    auto* at = static_cast<BYTE*>(out);
    for (DWORD done = 0; done < frames;) {
        const DWORD step = frames - done < kStep ? frames - done : kStep;
        owner->FeedStreams(true);
        if (!OrvaneRenderLoopback(owner->m_directSound, at, step))
            return FALSE;
        at += size_t(step) * frameBytes;
        done += step;
    }
    return TRUE;
}
