// The resource loader over an in-memory module: the WAVE route in place and
// the Ogg route through the decoder, the 10-byte floor included.
#include "fuzz_touch.h"

#include "platform/module_counting.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    HMODULE module = OrvaneCreateMemoryModule();
    OrvaneAddModuleResource(module, "SOUND", "WAVE", data, size);
    {
        CDSoundData record;
        if (LoadSoundResource(module, "SOUND", "WAVE", &record))
            TouchSound(record.m_format, record.m_pcm, record.m_pcmSize);
        else if (record.m_block != nullptr || record.m_resource != nullptr)
            abort();  // a failed load holds nothing
    }
    if (OrvaneCountLoadedResources(module) != 0)
        abort();  // every route frees its resource exactly once
    OrvaneDestroyModule(module);
    return 0;
}
