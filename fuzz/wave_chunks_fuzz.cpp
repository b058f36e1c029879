// The chunk walk over arbitrary bytes, in a block of exactly their size.
#include "fuzz_touch.h"

#include <stdint.h>
#include <string.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    auto block = std::make_unique<BYTE[]>(size);
    memcpy(block.get(), data, size);
    WAVEFORMATEX* format = nullptr;
    BYTE* pcm = nullptr;
    DWORD pcmSize = 0;
    DWORD formatSize = 0;
    if (!FindWaveChunks(block.get(), DWORD(size), DWORD(size), &format, &pcm, &pcmSize, &formatSize))
        return 0;
    // A non-PCM chunk shorter than a WAVEFORMATEX is handed on as a copy
    // with cbSize 0, as the loaders do; only its own bytes are read.
    WAVEFORMATEX copy = {};
    if (format->wFormatTag != WAVE_FORMAT_PCM && formatSize < sizeof(WAVEFORMATEX)) {
        memcpy(&copy, format, formatSize);
        copy.cbSize = 0;
        format = &copy;
    }
    TouchSound(format, pcm, pcmSize);
    return 0;
}
