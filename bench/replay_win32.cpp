// Times, through orvane.dll on the system's DirectSound, the plays a game
// waits for on its own thread: the first play of the 3-, 12- and 60-minute
// pieces as the background (until the call returns), the 3-minute piece's
// replays once it is decoded, and the replays of the 1 MB effect on the ten
// effect channels (all busy: channel 0 taken over).
// Each round has an engine of its own, so the first play loads the sound.
// Prints each measurement's median over the rounds, with their range, in
// milliseconds (a replay's figure is the mean of its round's replays); the
// first play's row is named as rounds_orvane names the same measurement.
// Usage: replay_win32 ORVANE.DLL DIR [ROUNDS]   (DIR holds scripts/bench.sh's sounds)
#include "engine/IOrvane.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

double Milliseconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PrintRow(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    printf("%-28s %10.4f [%.4f-%.4f]  %zu rounds\n", name, median, values.front(), values.back(), n);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s ORVANE.DLL DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    auto create = library != nullptr
                      ? reinterpret_cast<IOrvane* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "CreateOrvane")))
                      : nullptr;
    if (create == nullptr) {
        fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string music = std::string(argv[2]) + "/music-3min.ogg";
    const std::string effect = std::string(argv[2]) + "/wave-1mb.wav";
    const char* const longPieces[] = {"music-12min.ogg", "music-60min.ogg"};
    const int rounds = argc == 4 ? atoi(argv[3]) : 5;
    constexpr int kReplays = 20;
    std::vector<double> firstPlay, musicReplay, effectReplay;
    std::vector<double> longFirstPlay[2];
    for (int round = 0; round < rounds; ++round) {
        IOrvane* engine = create();
        if (engine == nullptr || !engine->Initialize(GetDesktopWindow())) {
            fprintf(stderr, "%s: no DirectSound device\n", argv[0]);
            return 1;
        }
        bool played = true;
        for (int i = 0; i < 2; ++i) {
            const std::string piece = std::string(argv[2]) + "/" + longPieces[i];
            const auto start = std::chrono::steady_clock::now();
            played = engine->PlayBackgroundFile(piece.c_str(), false) && played;
            longFirstPlay[i].push_back(Milliseconds(start));
            engine->StopBackground();
        }
        auto start = std::chrono::steady_clock::now();
        played = engine->PlayBackgroundFile(music.c_str(), false) && played;
        firstPlay.push_back(Milliseconds(start));
        // A replay of the cached sound: once its decode, which goes on after
        // the first play, has ended (a game replays its music minutes
        // later), and after the one replay that makes its whole buffer.
        Sleep(1000);
        played = engine->PlayBackgroundFile(music.c_str(), false) && played;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kReplays; ++i)
            played = engine->PlayBackgroundFile(music.c_str(), false) && played;
        musicReplay.push_back(Milliseconds(start) / kReplays);
        for (int i = 0; i < 10; ++i)  // loaded, and every channel busy
            played = engine->PlayEffectFile(effect.c_str(), false) && played;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kReplays; ++i)
            played = engine->PlayEffectFile(effect.c_str(), false) && played;
        effectReplay.push_back(Milliseconds(start) / kReplays);
        engine->Release();
        if (!played) {
            fprintf(stderr, "%s: a play failed\n", argv[0]);
            return 1;
        }
    }
    printf("%s, ms: median [range]\n", argv[1]);
    PrintRow("first_sound/music-3min.ogg", firstPlay);
    PrintRow("first_sound/music-12min.ogg", longFirstPlay[0]);
    PrintRow("first_sound/music-60min.ogg", longFirstPlay[1]);
    PrintRow("replay/music-3min.ogg", musicReplay);
    PrintRow("replay/wave-1mb.wav", effectReplay);
    return 0;
}
