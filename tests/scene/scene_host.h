// What the hosts that play the scenes on a real device share: every call
// made at its 10 ms period of the device's clock, a second of silence after
// each scene, and what IsBackgroundPlaying said held against what it said in
// the offline render (DIR/SCENE.answers), as the sounds' real lengths pass.
// Each host brings its clock, a class with
//   bool Start()                     false if the device cannot be opened
//   uint64_t Frames()                frames played since Start
//   void AwaitFrame(uint64_t frame)  returns when a call made now is heard
//                                    from that frame on
#ifndef ORVANE_TEST_SCENE_HOST_H
#define ORVANE_TEST_SCENE_HOST_H

#include "scene.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace scene_host {

inline std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* in = fopen(path.c_str(), "rb")) {
        char piece[4096];
        size_t got;
        while ((got = fread(piece, 1, sizeof piece, in)) > 0)
            text.append(piece, got);
        fclose(in);
    }
    return text;
}

// Plays the scene; returns what IsBackgroundPlaying said, or "" on failure.
template <class Clock>
std::string PlayScene(IOrvane* (*create)(), HWND window, const std::string& dir, const Scene& scene, Clock& clock)
{
    IOrvane* engines[2] = {};
    for (int e = 0; e < scene.engines; ++e) {
        engines[e] = create();
        if (engines[e] == nullptr || !engines[e]->Initialize(window))
            return "";
    }
    // Start on a period boundary of the device's clock, a little ahead.
    const uint64_t start = (clock.Frames() / kPeriod + 5) * kPeriod;
    std::string answers;
    for (const SceneEvent& event : scene.events) {
        clock.AwaitFrame(start + uint64_t(event.period) * kPeriod);
        PlaySceneEvent(engines, dir, event, answers);
    }
    // A second of silence after each scene tells the scenes apart in a capture.
    clock.AwaitFrame(start + uint64_t(scene.periods + 100) * kPeriod);
    for (IOrvane* engine : engines)
        if (engine != nullptr)
            engine->Release();
    return answers.empty() ? "(none)\n" : answers;
}

// Plays every scene in turn; main's exit status: 0 when every scene's
// answers were the render's.
template <class Clock>
// Plays the scenes, or those ORVANE_SCENES names (separated by spaces), in
// their order: a capture played again holds only the scenes yet to agree.
int PlayScenes(IOrvane* (*create)(), HWND window, const std::string& dir, Clock& clock)
{
    const char* chosen = getenv("ORVANE_SCENES");
    const std::string only = chosen != nullptr ? " " + std::string(chosen) + " " : "";
    // The sound server drops what a new stream plays in its first second or
    // two: let three seconds of the clock pass before the first scene.
    clock.AwaitFrame(clock.Frames() + 3 * kSceneRate);
    int failed = 0;
    size_t played = 0;
    for (const Scene& scene : Scenes()) {
        if (!only.empty() && only.find(" " + std::string(scene.name) + " ") == std::string::npos)
            continue;
        ++played;
        std::string expected = ReadText(dir + "/" + scene.name + ".answers");
        if (expected.empty())
            expected = "(none)\n";
        const std::string got = PlayScene(create, window, dir, scene, clock);
        const bool same = got == expected;
        printf("%s: %s\n", scene.name, same ? "as rendered" : "DIFFERS");
        if (!same) {
            printf("the render said:\n%sthe device said:\n%s", expected.c_str(), got.c_str());
            ++failed;
        }
    }
    printf("%d of %zu scenes differ\n", failed, played);
    return failed == 0 ? 0 : 1;
}

}  // namespace scene_host

#endif
