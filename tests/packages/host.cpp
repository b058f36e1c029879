// A host built against an installed Orvane package (a .deb or the tar.gz)
// in a fresh system: it plays WAVE/click.wav as a resource of the current
// folder over a looping melody.ogg on the offline device and checks that
// each is heard in what it renders.
#include <IOrvane.h>
#include <orvane_loopback.h>
#include <orvane_module.h>

#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {

// The loudest sample of the next FRAMES frames the engine mixes, or -1.
int Peak(IOrvane* engine, uint32_t frames)
{
    std::vector<short> out(size_t(frames) * 2);
    if (!OrvaneRenderEngine(engine, out.data(), frames))
        return -1;
    int peak = 0;
    for (short sample : out)
        peak = abs(sample) > peak ? abs(sample) : peak;
    return peak;
}

}  // namespace

int main()
{
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_INT16);
    IOrvane* engine = CreateOrvane();
    if (engine == nullptr || !engine->Initialize(nullptr))
        return 1;
    HMODULE folder = OrvaneOpenDirectoryModule(".");
    bool heard = folder != nullptr && engine->PlayEffectResource(folder, "click.wav", nullptr, false) &&
                 Peak(engine, 2205) > 1000;
    heard = heard && engine->PlayBackgroundFile("melody.ogg", true) && Peak(engine, 44100) > 1000;
    engine->Release();
    OrvaneDestroyModule(folder);
    puts(heard ? "host: heard click.wav and melody.ogg" : "host: FAILED to hear the sounds");
    return heard ? 0 : 1;
}
