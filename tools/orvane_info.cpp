// Loads each sound named on the command line and prints what it holds.
#include "cache/sound_lookup.h"
#include "engine/orvane.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    COrvane engine;
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        CDSoundData* sound = FindOrLoadSound(nullptr, argv[i], &engine, nullptr);
        if (sound == nullptr) {
            printf("%s: cannot be loaded (missing, unreadable, or not RIFF WAVE or Ogg Vorbis)\n", argv[i]);
            ++failures;
            continue;
        }
        const WAVEFORMATEX& f = *sound->m_format;
        double seconds = f.nAvgBytesPerSec != 0 ? double(sound->m_pcmSize) / f.nAvgBytesPerSec : 0.0;
        printf("%s: format tag %u, %u channel(s), %u Hz, %u bits, %u PCM bytes, %.3f s\n", argv[i],
               f.wFormatTag, f.nChannels, unsigned(f.nSamplesPerSec), f.wBitsPerSample,
               unsigned(sound->m_pcmSize), seconds);
    }
    engine.DestroySounds();
    return failures == 0 ? 0 : 1;
}
