// Renders each scene on the Linux offline device, with every engine call at
// its exact frame, and writes the scene's sounds beside the renders for the
// hosts that play them on a real device (the Ogg ones, make_scene_ogg's,
// must be in the folder already).
//   By default as on Wine: a gain change ramps over the block mixed after
// it, so a volume call is made one frame early and that one frame rendered
// alone, and the new volume holds from the call's own frame on.
//   With --queued N as OpenAL Soft plays on a real device that mixes 10 ms
// periods and keeps N of them queued: a volume call is made at its frame
// and ramps over the period mixed after it, and what a released engine's
// device still had queued (its last N periods) is never heard.
// Usage: render_scene [--queued N] DIR   reads DIR/SOUND.ogg, writes DIR/SOUND.wav, DIR/SCENE.raw
// (float32 stereo), DIR/SCENE.answers (what IsBackgroundPlaying said, and
// when) and DIR/scenes.txt (the scenes' names, in the order they are played).
#include "scene.h"

#include "loading/sound_data.h"
#include "tools/sound_files.h"

#include <orvane_loopback.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const uint32_t queued = argc == 4 && std::string(argv[1]) == "--queued" ? uint32_t(atoi(argv[2])) : 0;
    if (argc != 2 && queued == 0) {
        fprintf(stderr, "usage: %s [--queued N] DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[argc - 1];
    for (const SceneSound& sound : SceneSounds()) {
        std::vector<uint8_t> pcm;
        for (uint32_t i = 0; i < sound.frames; ++i) {
            PutLittleEndian(pcm, uint16_t(sound.left), 2);
            PutLittleEndian(pcm, uint16_t(sound.right), 2);
        }
        if (!WriteFileBytes(dir + "/" + sound.name, PcmWaveImage(2, kSceneRate, 16, pcm)))
            return 1;
    }
    for (const SceneOgg& sound : SceneOggs()) {
        const std::string path = dir + "/" + sound.name;
        if (FILE* in = fopen(path.c_str(), "rb")) {
            fclose(in);
        } else {
            fprintf(stderr, "%s: no %s (make_scene_ogg writes it)\n", argv[0], path.c_str());
            return 1;
        }
        // A scene of it would show nothing of the held path if it were not held.
        CDSoundData record;
        if (sound.claimed != 0 && (!LoadSoundFile(path.c_str(), &record) || record.m_held == nullptr)) {
            fprintf(stderr, "%s: %s is not held compressed\n", argv[0], path.c_str());
            return 1;
        }
    }
    OrvaneSelectLoopback(kSceneRate, ORVANE_SAMPLES_FLOAT32);
    std::string names;
    for (const Scene& scene : Scenes()) {
        names += std::string(scene.name) + "\n";
        IOrvane* engines[2] = {};
        for (int e = 0; e < scene.engines; ++e) {
            engines[e] = CreateOrvane();
            if (engines[e] == nullptr || !engines[e]->Initialize(nullptr))
                return 1;
        }
        const size_t samples = size_t(scene.periods) * kPeriod * 2;
        std::vector<float> heard[2] = {std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
        std::vector<float> block(size_t(kPeriod) * 2 * 2);
        std::string answers;
        uint32_t rendered = 0;
        bool ramp = false;  // a volume changed: render one frame first
        // Every engine renders into its own frames; the scene is their sum.
        auto renderTo = [&](uint32_t frame) {
            while (rendered < frame) {
                const uint32_t count = ramp ? 1 : std::min<uint32_t>(frame - rendered, kPeriod);
                ramp = false;
                for (int e = 0; e < 2; ++e) {
                    if (engines[e] == nullptr)
                        continue;
                    OrvaneRenderEngine(engines[e], block.data(), count);
                    std::copy(block.begin(), block.begin() + count * 2, heard[e].begin() + size_t(rendered) * 2);
                }
                rendered += count;
            }
        };
        for (const SceneEvent& event : scene.events) {
            const bool volume = queued == 0 && (event.action == SceneAction::SetEffectVolume ||
                                                event.action == SceneAction::SetBackgroundVolume);
            const uint32_t frame = event.period * kPeriod;
            renderTo(volume && frame > 0 ? frame - 1 : frame);
            PlaySceneEvent(engines, dir, event, answers);
            if (volume && frame > 0)
                ramp = true;
            if (queued > 0 && event.action == SceneAction::Release) {
                const uint32_t from = frame - std::min(frame, queued * kPeriod);
                std::fill(heard[event.engine].begin() + size_t(from) * 2, heard[event.engine].begin() + size_t(frame) * 2,
                          0.0f);
            }
        }
        renderTo(scene.periods * kPeriod);
        std::vector<float> mix(samples, 0.0f);
        for (const std::vector<float>& engine : heard)
            for (size_t i = 0; i < samples; ++i)
                mix[i] += engine[i];
        for (IOrvane* engine : engines)
            if (engine != nullptr)
                engine->Release();
        FILE* out = fopen((dir + "/" + scene.name + ".raw").c_str(), "wb");
        FILE* said = fopen((dir + "/" + scene.name + ".answers").c_str(), "wb");
        if (out == nullptr || said == nullptr || fwrite(mix.data(), sizeof(float), mix.size(), out) != mix.size() ||
            fwrite(answers.data(), 1, answers.size(), said) != answers.size())
            return 1;
        fclose(out);
        fclose(said);
    }
    return WriteFileBytes(dir + "/scenes.txt", std::vector<uint8_t>(names.begin(), names.end())) ? 0 : 1;
}
