// One round of SDL2_mixer's loads (Mix_LoadWAV, dummy audio driver) of the
// benchmark's sounds, its replays of loaded chunks (Mix_PlayChannel) and
// its first sound of the 3-, 12- and 60-minute pieces (Mix_LoadMUS +
// Mix_PlayMusic, which streams), the library our users would otherwise
// pick. It runs in a process of its own, alternating with rounds_orvane's: its Ogg decoder
// exports the same symbol names as ours. Only the load or play call is timed.
// Prints "sdl_load/FILE", "sdl_play/FILE" and "sdl_first_sound/FILE"
// milliseconds lines for rounds_table.
// Usage: rounds_sdl DIR
#include "first_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0 ||
        (Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        fprintf(stderr, "%s: SDL2_mixer cannot start: %s\n", argv[0], Mix_GetError());
        return 1;
    }
    for (const char* file : {"wave-1mb.wav", "wave-10mb.wav", "wave-50mb.wav", "effect.ogg", "music-10s.ogg",
                             "music-3min.ogg"}) {
        const std::string path = std::string(argv[1]) + "/" + file;
        Mix_FreeChunk(Mix_LoadWAV(path.c_str()));  // once unmeasured
        const int repeats = file[5] == '1' && file[6] == 'm' ? 10 : file[0] == 'e' ? 5 : 1;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i) {
            Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
            if (chunk == nullptr) {
                fprintf(stderr, "%s: %s\n", path.c_str(), Mix_GetError());
                return 1;
            }
            Mix_FreeChunk(chunk);
        }
        printf("sdl_load/%s %.6f\n", file,
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats);
    }
    // Replays of loaded chunks: the 3-minute piece on channel 0, the 1 MB
    // effect on the ten channels in turn, as Orvane's background and effects.
    Mix_AllocateChannels(11);
    for (const char* file : {"music-3min.ogg", "wave-1mb.wav"}) {
        const std::string path = std::string(argv[1]) + "/" + file;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk == nullptr) {
            fprintf(stderr, "%s: %s\n", path.c_str(), Mix_GetError());
            return 1;
        }
        const bool music = file[0] == 'm';
        // Unmeasured: the effect on all ten channels, so that ten are busy.
        for (int i = 0; i < (music ? 1 : 10); ++i)
            Mix_PlayChannel(music ? 10 : i, chunk, 0);
        const int repeats = 200;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            Mix_PlayChannel(music ? 10 : i % 10, chunk, 0);
        printf("sdl_play/%s %.9f\n", file,
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats);
        Mix_HaltChannel(-1);
        Mix_FreeChunk(chunk);
    }
    // The first sound of each long piece, streamed: load and play, timed
    // until Mix_PlayMusic returns; halting and freeing it are not.
    Mix_Music* music = nullptr;
    for (const char* piece : kLongPieces) {
        const bool played = PrintFirstSound(
            "sdl_first_sound", argv[1], piece,
            [&](const std::string& path) {
                music = Mix_LoadMUS(path.c_str());
                return music != nullptr && Mix_PlayMusic(music, 0) == 0;
            },
            [&] {
                Mix_HaltMusic();
                Mix_FreeMusic(music);
                music = nullptr;
            });
        if (!played)
            return 1;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    return 0;
}
