// Offline rendering, on systems where the device is the OpenAL stand-in.
//
// While loopback is selected, DirectSoundCreate makes devices on which time
// passes only when the caller renders frames: the same scene renders to the
// same samples on every run, with no sound card.
#ifndef ORVANE_LOOPBACK_H
#define ORVANE_LOOPBACK_H

#include <dsound.h>

#ifdef __cplusplus
extern "C" {
#endif

enum OrvaneSampleType { ORVANE_SAMPLES_INT16 = 0, ORVANE_SAMPLES_FLOAT32 = 1 };

// Devices created from now on render stereo frames of that type at that rate
// into the caller's memory. A rate of 0 goes back to the default output.
void OrvaneSelectLoopback(DWORD sampleRate, enum OrvaneSampleType type);

// Mixes the next frames of a loopback device into out (frames x 2 samples).
// Returns FALSE when the device is not a loopback device.
BOOL OrvaneRenderLoopback(LPDIRECTSOUND device, void* out, DWORD frames);

#ifdef __cplusplus
}
#endif

#endif
