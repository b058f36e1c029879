// Loading the benchmark's sounds with SDL2_mixer (Mix_LoadWAV, dummy audio
// driver), the library our users would otherwise pick. It runs in a process
// of its own: its Ogg decoder exports the same symbol names as ours. Writes
// the time per load of each file to the results file.
#include "ratio_reporter.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <malloc.h>
#include <stdlib.h>

#include <string>

namespace {

std::string g_folder;

void LoadWithSdl(benchmark::State& state, const char* file)
{
    const std::string path = g_folder + "/" + file;
    for (auto _ : state) {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk == nullptr) {
            state.SkipWithError(Mix_GetError());
            return;
        }
        benchmark::DoNotOptimize(chunk->abuf);
        Mix_FreeChunk(chunk);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s SOUND_FOLDER RESULTS_FILE\n", argv[0]);
        return 2;
    }
    // Every large block comes fresh from the system, as at a sound's first
    // load in a running program; the allocator keeps no warm blocks that
    // would favour whichever benchmark runs second.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    g_folder = argv[1];
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0 ||
        (Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        fprintf(stderr, "%s: SDL2_mixer cannot start: %s\n", argv[0], Mix_GetError());
        return 1;
    }
    for (const char* file : {"wave-1mb.wav", "wave-10mb.wav", "wave-50mb.wav", "effect.ogg", "music-10s.ogg",
                             "music-3min.ogg"})
        benchmark::RegisterBenchmark((std::string("sdl_load/") + file).c_str(), LoadWithSdl, file)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(5);
    CRatioReporter reporter;
    reporter.SetMedianOnly();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    return reporter.Save(argv[2]) ? 0 : 1;
}
