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
    if (FindWaveChunks(block.get(), DWORD(size), DWORD(size), &format, &pcm, &pcmSize))
        TouchSound(format, pcm, pcmSize);
    return 0;
}
