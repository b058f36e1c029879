// Rendering one loopback device, for the library's own tools and tests;
// hosts render through their engine (orvane_loopback.h).
#ifndef ORVANE_LOOPBACK_DEVICE_H
#define ORVANE_LOOPBACK_DEVICE_H

#include <dsound.h>
#include <orvane_loopback.h>

// Mixes the next frames of a loopback device into out (frames x 2 samples).
// Returns FALSE when the device is not a loopback device.
extern "C" BOOL OrvaneRenderLoopback(LPDIRECTSOUND device, void* out, DWORD frames);

// The bytes of one rendered frame of a loopback device; 0 when the device is
// not a loopback device.
extern "C" DWORD OrvaneLoopbackFrameBytes(LPDIRECTSOUND device);

#endif
