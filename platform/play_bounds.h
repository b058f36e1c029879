// What the Linux device layer tells of its static buffers beyond
// DirectSound's calls: until when, in the device's own time, a buffer just
// played reports itself playing, so that a caller that looks for a channel
// not playing among several need not ask each one's status on every call.
// The bound is the layer's own: before it the buffer's status is playing
// (and looping, as it was played) whatever the device does, unless a call
// on the buffer changes that; past it the status is to be asked. A caller
// asks for it with QueryInterface on the device; DirectSound's own device
// refuses it, and a caller then asks every status.
#ifndef ORVANE_PLATFORM_PLAY_BOUNDS_H
#define ORVANE_PLATFORM_PLAY_BOUNDS_H

#include <windows.h>
#include <dsound.h>

#include <stdint.h>

// {2b7e9d40-81c3-4f56-a0d2-5e93c17b84f9}
constexpr GUID kPlayBoundsId = {0x2b7e9d40, 0x81c3, 0x4f56, {0xa0, 0xd2, 0x5e, 0x93, 0xc1, 0x7b, 0x84, 0xf9}};

struct IPlayBounds {
    // The device's time now.
    virtual uint64_t Now() = 0;
    // The device's time before which buffer, of this device, reports itself
    // playing unless a call on it changes that; 0 when no such time is
    // known: it is not playing, or it is a ring.
    virtual uint64_t PlaysUntil(IDirectSoundBuffer* buffer) = 0;
    virtual ULONG Release() = 0;

protected:
    ~IPlayBounds() = default;
};

#endif
