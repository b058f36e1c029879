// Offline rendering, on systems where the device is the OpenAL stand-in.
//
// While loopback is selected, engines initialised from then on get a device
// on which time passes only when the caller renders frames: the same scene
// renders to the same samples on every run, with no sound card.
#ifndef ORVANE_LOOPBACK_H
#define ORVANE_LOOPBACK_H

#include <stdint.h>

#ifdef __cplusplus
class IOrvane;
extern "C" {
#endif

enum OrvaneSampleType { ORVANE_SAMPLES_INT16 = 0, ORVANE_SAMPLES_FLOAT32 = 1 };

// Devices created from now on render stereo frames of that type at that rate
// into the caller's memory. A rate of 0 goes back to the default output.
void OrvaneSelectLoopback(uint32_t sampleRate, enum OrvaneSampleType type);

#ifdef __cplusplus
// Mixes the next frames of an engine initialised on a loopback device into
// out (frames x 2 samples of the selected type). Returns nonzero, or 0
// when the engine has no loopback device.
int OrvaneRenderEngine(IOrvane* engine, void* out, uint32_t frames);
#endif

#ifdef __cplusplus
}
#endif

#endif
