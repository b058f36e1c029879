// The whole path of a request: lookup, load, buffer creation and fill, and
// mixing, on an engine over the loopback device, for a sound named by a file
// and by a resource. One engine serves a run of inputs, each under names of
// its own, then is released, so that its cache stays small and Release is
// exercised too. Each input waits for the decodes it began. Odd-sized inputs
// are held compressed, as long sounds are.
#include "engine/orvane.h"
#include "loading/decode_job.h"
#include "loading/held_sound.h"

#include <orvane_loopback.h>
#include <orvane_module.h>

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kInputsPerEngine = 64;

COrvane* g_engine = nullptr;
int g_used = 0;

COrvane* Engine()
{
    if (g_engine == nullptr || g_used == kInputsPerEngine) {
        if (g_engine != nullptr)
            g_engine->Release();
        OrvaneSelectLoopback(22050, ORVANE_SAMPLES_FLOAT32);
        g_engine = static_cast<COrvane*>(CreateOrvane());
        g_engine->Initialize(reinterpret_cast<HWND>(0x1));
        g_used = 0;
    }
    ++g_used;
    return g_engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    COrvane* engine = Engine();
    const std::string name = "SOUND" + std::to_string(g_used);
    const std::string path = "/tmp/orvane-play-path-fuzz-" + std::to_string(getpid()) + "-" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    HMODULE module = OrvaneCreateMemoryModule();
    OrvaneAddModuleResource(module, name.c_str(), "OGG", data, size);
    const bool loop = size > 0 && (data[0] & 1) != 0;
    // Every other input's Ogg sounds are held compressed, whatever their
    // length: the held routes see the same inputs as the whole load.
    SetHeldBound(size % 2);
    engine->PlayEffectFile(path.c_str(), loop);
    engine->PlayBackgroundResource(module, name.c_str(), "OGG", !loop);
    engine->PlayEffectResource(module, name.c_str(), "OGG", loop);
    std::vector<float> out(2 * 256);
    OrvaneRenderEngine(engine, out.data(), 256);
    engine->SetEffectVolume(size % 2 == 0 ? -600 : -20000);
    engine->StopAllEffects();
    engine->IsBackgroundPlaying();
    remove(path.c_str());
    OrvaneDestroyModule(module);
    // A long sound's decode, or the read of one held compressed, goes on
    // after its play; each input's work ends within the input, so that what
    // a check after it finds is its own.
    for (int i = 0; i < engine->m_sounds.GetSize(); ++i) {
        const CDSoundData* sound = engine->m_sounds.GetAt(i);
        while (!DecodeDone(sound))
            usleep(100);
        if (sound->m_held != nullptr)
            sound->m_held->WaitForRead();
    }
    return 0;
}
