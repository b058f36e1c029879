// A host built against an installed Orvane package (a .deb or the tar.gz)
// in a fresh system: it plays WAVE/click.wav as a resource of the current
// folder over a looping melody.ogg on the offline device and checks that
// each is heard in what it renders.
#include <IOrvane.h>
#include <orvane_loopback.h>
#include <orvane_module.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace {

// Whether the next FRAMES frames the engine mixes hold a sample well above
// silence.
bool Heard(IOrvane* engine, uint32_t frames)
{
    std::vector<short> out(size_t(frames) * 2);
    return OrvaneRenderEngine(engine, out.data(), frames) &&
           std::any_of(out.begin(), out.end(), [](short sample) { return abs(sample) > 1000; });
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
                 Heard(engine, 4410);  // 0.1 s: the 60 ms click has ended after it
    heard = heard && engine->PlayBackgroundFile("melody.ogg", true) && Heard(engine, 44100);
    engine->Release();
    OrvaneDestroyModule(folder);
    puts(heard ? "host: heard click.wav and melody.ogg" : "host: FAILED to hear the sounds");
    return heard ? 0 : 1;
}
