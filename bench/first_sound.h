// The first sound of a long piece, as each library's own process measures
// it: the pieces, and the mean time from asking for a piece until the call
// that starts it returns, over five plays after one unmeasured.
#ifndef ORVANE_BENCH_FIRST_SOUND_H
#define ORVANE_BENCH_FIRST_SOUND_H

#include <stdio.h>

#include <chrono>
#include <functional>
#include <string>

const char* const kLongPieces[] = {"music-3min.ogg", "music-12min.ogg", "music-60min.ogg"};

// Runs start (open and play; false when it cannot) and stop (not timed) six
// times and prints "NAME/PIECE milliseconds" for rounds_table. False when a
// start failed.
inline bool PrintFirstSound(const char* name, const std::string& dir, const char* piece,
                            const std::function<bool(const std::string& path)>& start,
                            const std::function<void()>& stop)
{
    const std::string path = dir + "/" + piece;
    constexpr int kRepeats = 5;
    double total = 0;
    for (int i = 0; i <= kRepeats; ++i) {
        auto begin = std::chrono::steady_clock::now();
        if (!start(path)) {
            fprintf(stderr, "%s: cannot play %s\n", name, path.c_str());
            return false;
        }
        if (i > 0)
            total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        stop();
    }
    printf("%s/%s %.9f\n", name, piece, total / kRepeats);
    return true;
}

#endif
