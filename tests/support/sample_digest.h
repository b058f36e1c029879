// One line naming a loaded sound's format and its samples (by a 64-bit
// FNV-1a hash of the PCM), so that two systems' loads of the same bytes can
// be compared through a text file.
#ifndef ORVANE_TEST_SAMPLE_DIGEST_H
#define ORVANE_TEST_SAMPLE_DIGEST_H

#include "loading/sound_data.h"

#include <stdint.h>
#include <stdio.h>

#include <string>

inline std::string SampleDigest(const CDSoundData& sound)
{
    uint64_t hash = 14695981039346656037ull;
    for (DWORD i = 0; i < sound.m_pcmSize; ++i) {
        hash ^= sound.m_pcm[i];
        hash *= 1099511628211ull;
    }
    const WAVEFORMATEX& f = *sound.m_format;
    char text[160];
    snprintf(text, sizeof text, "tag %u, %u channels, %lu Hz, %u bits, %lu bytes, pcm %016llx", unsigned(f.wFormatTag),
             unsigned(f.nChannels), (unsigned long)f.nSamplesPerSec, unsigned(f.wBitsPerSample),
             (unsigned long)sound.m_pcmSize, (unsigned long long)hash);
    return text;
}

#endif
