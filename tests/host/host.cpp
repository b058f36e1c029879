// A host program outside the library's sources: built against the installed
// header and shared library, it plays a file through IOrvane.
#include <IOrvane.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

namespace {

int g_failures = 0;

// Records a failure and carries on, so one run reports each broken check it reaches; the count
// decides the exit status at the end of main.
void Check(bool condition, const char* what)
{
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition)
        ++g_failures;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s SOUND.wav SECONDS\n", argv[0]);
        return 2;
    }
    // atof gives 0 for text that is not a number, which leaves only the 5-second margin to wait.
    const double seconds = atof(argv[2]);
    IOrvane* engine = CreateOrvane();
    Check(engine != nullptr, "CreateOrvane gives an engine");
    if (engine == nullptr)
        return 1;
    Check(engine->GetEffectVolume() == -10 && engine->GetBackgroundVolume() == -10, "both volumes start at -10");
    // Must come before Initialize: the refusal is what is being checked, and the same call has to
    // succeed once the engine is initialized.
    Check(!engine->PlayEffectFile(argv[1], false), "no play before Initialize");
    Check(engine->Initialize(nullptr), "Initialize");
    Check(engine->SetBackgroundVolume(-300) && engine->GetBackgroundVolume() == -300, "background volume");
    Check(engine->PlayEffectFile(argv[1], false), "plays the file as an effect");
    Check(engine->PlayBackgroundFile(argv[1], false), "plays the file as the background");
    Check(engine->IsBackgroundPlaying(), "the background plays right after its play");

    // The sound ends within its length and a generous margin.
    auto start = std::chrono::steady_clock::now();
    bool ended = false;
    // With SECONDS given as 2, the loop gives up after about 7 seconds, so a background that never
    // ends fails the check below instead of hanging. The steady clock keeps the limit independent
    // of changes to the system time.
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds + 5.0) {
        if (!engine->IsBackgroundPlaying()) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Check(ended, "the background ends");
    // When the background has already ended by itself, StopBackground must still report success.
    Check(engine->StopAllEffects() && engine->StopBackground(), "stops");
    engine->Release();
    printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
