// The program-file module: the input is the file, opened through a memfd;
// every resource it lists is found by its names and played through the
// loaders, whose records are read byte for byte.
#include "fuzz_touch.h"

#include "platform/module_counting.h"
#include "platform/pe_module.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int file = memfd_create("program", MFD_CLOEXEC);
    if (file < 0 || write(file, data, size) != ssize_t(size))
        abort();
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    std::vector<CPeResource> listed;
    const bool listable = ListPeResources(path.c_str(), listed);
    HMODULE module = OrvaneOpenFileModule(path.c_str());
    if (listable != (module != nullptr))
        abort();  // the listing and the module read the file alike
    for (const CPeResource& resource : listed) {
        if (resource.m_offset + resource.m_size > size)
            abort();  // a resource outside the file
        CDSoundData record;
        if (LoadSoundResource(module, resource.m_name.c_str(), resource.m_type.c_str(), &record))
            TouchSound(record.m_format, record.m_pcm, record.m_pcmSize);
        else if (record.m_block != nullptr || record.m_resource != nullptr)
            abort();
    }
    for (const char* type : {"WAVE", "#10", "OGG"}) {
        CDSoundData record;
        if (LoadSoundResource(module, "#1", type, &record))
            TouchSound(record.m_format, record.m_pcm, record.m_pcmSize);
    }
    if (module != nullptr && OrvaneCountLoadedResources(module) != 0)
        abort();
    OrvaneDestroyModule(module);
    close(file);
    return 0;
}
