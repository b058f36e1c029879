// The scenes played on Wine's DirectSound and rendered on the Linux offline
// device: engine calls at exact frames of 44100 Hz (every one on a 10 ms
// mixing period, as Wine mixes), over sounds of constant levels, one side
// each, so that every sound's level, start and end can be read off the mix;
// and over long Ogg Vorbis sounds, whose first play is heard while the rest
// of them decodes. Both devices play the samples our decoder made, so the
// Ogg sounds are compared frame by frame as the others are.
#ifndef ORVANE_TEST_SCENE_H
#define ORVANE_TEST_SCENE_H

#include "engine/IOrvane.h"

#include <stdint.h>

#include <string>
#include <vector>

constexpr uint32_t kSceneRate = 44100;
constexpr uint32_t kPeriod = 441;  // 10 ms

enum class SceneAction {
    PlayBackground,
    PlayEffect,
    SetEffectVolume,
    SetBackgroundVolume,
    StopBackground,
    StopAllEffects,
    AskBackground,  // IsBackgroundPlaying, answer recorded
    Release,
};

struct SceneEvent {
    uint32_t period;  // when, in 10 ms periods from the scene's start
    int engine;       // 0 or 1
    SceneAction action;
    const char* sound;  // a name of SceneSounds(), for the plays
    bool loop;
    int volume;  // for the volume calls
};

struct SceneSound {
    const char* name;
    uint32_t frames;
    int16_t left;
    int16_t right;
};

struct Scene {
    const char* name;
    int engines;
    uint32_t periods;  // its length
    std::vector<SceneEvent> events;
};

// Sounds of 44100 Hz stereo 16-bit PCM, each a constant level per side.
inline std::vector<SceneSound> SceneSounds()
{
    return {
        {"bed.wav", 13230, 0, 2048},     // 0.3 s, looped as a background
        {"hit.wav", 8820, 8192, 0},      // 0.2 s
        {"long.wav", 44100, 800, 0},     // 1 s, for the ten channels
        {"tick.wav", 2205, 0, 3000},     // 50 ms
        {"other.wav", 17640, 0, 5000},   // 0.4 s, a second background
    };
}

// Ogg Vorbis sounds of 44100 Hz stereo, written by make_scene_ogg beside
// the others: a steady tone each side, longer than what is decoded at
// once, so that a fresh engine's first play of each is fed from a ring as
// the decode goes on. The tones hold whole cycles in a period and the
// sounds whole periods, so that plays started on periods, loops included,
// add in step: two plays at different volumes out of step would cancel in
// places, where a relative tolerance means nothing.
// A sound may claim, in its last page, more frames than it holds, and have
// bytes that are no page before its last one (zeros, as a tool that
// reserves room for tags might leave).
struct SceneOgg {
    const char* name;
    uint32_t frames;
    uint64_t claimed;  // 0: what it holds
    size_t paddingBytes;
};

inline std::vector<SceneOgg> SceneOggs()
{
    return {
        {"song.ogg", 154350, 0, 0},   // 3.5 s, looped past its end
        {"short.ogg", 66150, 0, 0},   // 1.5 s, played to its end
        // 2.5 s that claim 34 MB of PCM, which its 300 KB of padding
        // vouch for: the loader holds it compressed and decodes it as it
        // plays, its first play from the file's start and last page. (Its claim takes its end trimming away: it decodes to the
        // end of its last block, off the periods.)
        {"held.ogg", 110250, 8500000, 300000},
    };
}

inline std::vector<Scene> Scenes()
{
    using A = SceneAction;
    return {
        // Levels, starts and ends, the -600 step, a seamless loop.
        {"levels", 1, 120,
         {{0, 0, A::SetEffectVolume, nullptr, false, 0},
          {0, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {0, 0, A::PlayBackground, "bed.wav", true, 0},
          {10, 0, A::PlayEffect, "hit.wav", false, 0},
          {50, 0, A::SetEffectVolume, nullptr, false, -600},
          {60, 0, A::PlayEffect, "hit.wav", false, 0},
          {90, 0, A::SetBackgroundVolume, nullptr, false, -600},
          {110, 0, A::StopBackground, nullptr, false, 0}}},
        // Ten effects at once and an eleventh taking over channel 0; a
        // looping effect holding its channel; StopAllEffects leaving the
        // background; the background replaced and reported over real time.
        {"channels", 1, 190,
         {{0, 0, A::SetEffectVolume, nullptr, false, 0},
          {0, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {0, 0, A::PlayEffect, "tick.wav", true, 0},
          {2, 0, A::PlayEffect, "long.wav", false, 0},
          {3, 0, A::PlayEffect, "long.wav", false, 0},
          {4, 0, A::PlayEffect, "long.wav", false, 0},
          {5, 0, A::PlayEffect, "long.wav", false, 0},
          {6, 0, A::PlayEffect, "long.wav", false, 0},
          {7, 0, A::PlayEffect, "long.wav", false, 0},
          {8, 0, A::PlayEffect, "long.wav", false, 0},
          {9, 0, A::PlayEffect, "long.wav", false, 0},
          {10, 0, A::PlayEffect, "long.wav", false, 0},
          {20, 0, A::PlayEffect, "hit.wav", false, 0},  // all ten busy: takes channel 0
          {40, 0, A::PlayBackground, "other.wav", false, 0},
          {50, 0, A::AskBackground, nullptr, false, 0},
          {70, 0, A::PlayBackground, "bed.wav", true, 0},  // replaces it
          {80, 0, A::StopAllEffects, nullptr, false, 0},
          {120, 0, A::AskBackground, nullptr, false, 0},
          {130, 0, A::StopBackground, nullptr, false, 0},
          {131, 0, A::AskBackground, nullptr, false, 0},
          {140, 0, A::PlayBackground, "tick.wav", false, 0},
          {141, 0, A::AskBackground, nullptr, false, 0},
          {150, 0, A::AskBackground, nullptr, false, 0},
          {160, 0, A::PlayEffect, "hit.wav", true, 0},
          {170, 0, A::PlayBackground, "bed.wav", true, 0},
          {180, 0, A::Release, nullptr, false, 0}}},
        // One sound as the background and on effect channels, which share
        // its samples, each at its own start and volume: the background's
        // buffer, the first, let go while the effects play on; a replay
        // sharing what those hold.
        {"shared", 1, 170,
         {{0, 0, A::SetEffectVolume, nullptr, false, 0},
          {0, 0, A::SetBackgroundVolume, nullptr, false, -1200},
          {0, 0, A::PlayBackground, "long.wav", false, 0},
          {10, 0, A::PlayEffect, "long.wav", false, 0},
          {20, 0, A::PlayEffect, "long.wav", false, 0},
          {30, 0, A::PlayBackground, "other.wav", false, 0},
          {45, 0, A::SetEffectVolume, nullptr, false, -600},
          {60, 0, A::PlayEffect, "long.wav", false, 0}}},
        // Two engines at once; one released while the other goes on.
        {"engines", 2, 100,
         {{0, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {0, 1, A::SetEffectVolume, nullptr, false, 0},
          {0, 0, A::PlayBackground, "bed.wav", true, 0},
          {10, 1, A::PlayEffect, "long.wav", false, 0},
          {40, 1, A::Release, nullptr, false, 0},
          {80, 0, A::Release, nullptr, false, 0}}},
        // A long sound's first play, looped, from a ring (which it outlasts)
        // while it decodes, and on an effect channel the period after; then
        // a play once it is decoded, volumes changed under all three, the
        // loop past the sound's end; the background replaced, the sound
        // replayed on the background and shared by an effect.
        {"first_play", 1, 530,
         {{0, 0, A::SetEffectVolume, nullptr, false, 0},
          {0, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {0, 0, A::PlayBackground, "song.ogg", true, 0},
          {1, 0, A::PlayEffect, "song.ogg", false, 0},
          {3, 0, A::AskBackground, nullptr, false, 0},
          {30, 0, A::SetBackgroundVolume, nullptr, false, -600},
          {60, 0, A::PlayEffect, "song.ogg", false, 0},
          {100, 0, A::SetEffectVolume, nullptr, false, -600},
          {150, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {370, 0, A::AskBackground, nullptr, false, 0},
          {430, 0, A::PlayBackground, "bed.wav", true, 0},
          {450, 0, A::PlayBackground, "song.ogg", false, 0},
          {451, 0, A::PlayEffect, "song.ogg", false, 0},
          {480, 0, A::AskBackground, nullptr, false, 0},
          {500, 0, A::StopAllEffects, nullptr, false, 0},
          {510, 0, A::StopBackground, nullptr, false, 0},
          {520, 0, A::AskBackground, nullptr, false, 0}}},
        // A first play from a ring to the sound's end, which IsBackgroundPlaying
        // reports; the decoded sound on an effect channel, and looped as the
        // background, sharing that channel's samples, past its end. (No
        // constant sound over the tone: their sum would cancel in places.)
        {"first_end", 1, 350,
         {{0, 0, A::SetEffectVolume, nullptr, false, 0},
          {0, 0, A::SetBackgroundVolume, nullptr, false, -600},
          {0, 0, A::PlayBackground, "short.ogg", false, 0},
          {50, 0, A::AskBackground, nullptr, false, 0},
          {100, 0, A::PlayEffect, "short.ogg", false, 0},
          {160, 0, A::AskBackground, nullptr, false, 0},
          {170, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {170, 0, A::PlayBackground, "short.ogg", true, 0},
          {200, 0, A::SetEffectVolume, nullptr, false, -600},
          {330, 0, A::StopBackground, nullptr, false, 0},
          {340, 0, A::AskBackground, nullptr, false, 0}}},
        // A sound held compressed, each play decoding it afresh: its first
        // play looped past its end, an effect of it over it, volumes
        // changed, a restart played to its end, a replay after that end.
        // (The effect stops before the loop point: past it the loop is off
        // the periods, and the two would cancel in places.)
        {"held", 1, 700,
         {{0, 0, A::SetEffectVolume, nullptr, false, -600},
          {0, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {0, 0, A::PlayBackground, "held.ogg", true, 0},
          {3, 0, A::AskBackground, nullptr, false, 0},
          {20, 0, A::PlayEffect, "held.ogg", false, 0},
          {100, 0, A::SetBackgroundVolume, nullptr, false, -600},
          {200, 0, A::StopAllEffects, nullptr, false, 0},
          {220, 0, A::SetBackgroundVolume, nullptr, false, 0},
          {320, 0, A::AskBackground, nullptr, false, 0},
          {400, 0, A::PlayBackground, "held.ogg", false, 0},
          {630, 0, A::AskBackground, nullptr, false, 0},
          {670, 0, A::AskBackground, nullptr, false, 0},
          {675, 0, A::PlayBackground, "held.ogg", false, 0},
          {690, 0, A::StopBackground, nullptr, false, 0},
          {695, 0, A::AskBackground, nullptr, false, 0}}},
    };
}

// Makes the event's call on its engine (sounds named in dir); what
// IsBackgroundPlaying says is added to answers, and a released engine's slot
// is emptied.
inline void PlaySceneEvent(IOrvane** engines, const std::string& dir, const SceneEvent& event, std::string& answers)
{
    IOrvane* engine = engines[event.engine];
    const std::string path = event.sound != nullptr ? dir + "/" + event.sound : "";
    switch (event.action) {
    case SceneAction::PlayBackground: engine->PlayBackgroundFile(path.c_str(), event.loop); break;
    case SceneAction::PlayEffect: engine->PlayEffectFile(path.c_str(), event.loop); break;
    case SceneAction::SetEffectVolume: engine->SetEffectVolume(event.volume); break;
    case SceneAction::SetBackgroundVolume: engine->SetBackgroundVolume(event.volume); break;
    case SceneAction::StopBackground: engine->StopBackground(); break;
    case SceneAction::StopAllEffects: engine->StopAllEffects(); break;
    case SceneAction::AskBackground:
        answers += std::to_string(event.period) + " " + std::to_string(event.engine) + " " +
                   (engine->IsBackgroundPlaying() ? "playing" : "not playing") + "\n";
        break;
    case SceneAction::Release:
        engine->Release();
        engines[event.engine] = nullptr;
        break;
    }
}

#endif
