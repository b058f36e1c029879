// Reads every byte a loaded record hands to the device, so that the
// sanitizer sees any read outside the memory the record holds.
#ifndef ORVANE_FUZZ_TOUCH_H
#define ORVANE_FUZZ_TOUCH_H

#include "loading/sound_data.h"

inline void TouchSound(const WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize)
{
    volatile BYTE sink = 0;
    const BYTE* header = reinterpret_cast<const BYTE*>(format);
    DWORD headerSize = sizeof(WAVEFORMATEX) + (format->wFormatTag != WAVE_FORMAT_PCM ? format->cbSize : 0);
    for (DWORD i = 0; i < headerSize; ++i)
        sink = sink + header[i];
    for (DWORD i = 0; i < pcmSize; ++i)
        sink = sink + pcm[i];
}

#endif
