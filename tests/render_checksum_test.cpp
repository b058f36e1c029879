// A fixed scene rendered offline must give the very samples it gave when its
// checksum was taken: changes to how buffers are made, filled and shared must
// not be heard. Every sound is a distinct waveform, so a sample played from
// the wrong place, or a fill that is one frame off, changes the checksum.
#include "support/loopback_engine.h"


#include <math.h>
#include <string.h>

namespace {

// 16-bit stereo, each side its own tone and its own ramp: no two frames of a
// sound, nor of two sounds, are alike.
Bytes ToneWave(size_t frames, double hz, int amplitude, uint32_t rate = kOutputRate)
{
    Bytes pcm;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const int left = int(amplitude * sin(2 * M_PI * hz * t)) + int(i % 97);
        const int right = int(amplitude * sin(2 * M_PI * hz * 1.5 * t + 0.3)) - int(i % 89);
        PutLittleEndian(pcm, uint16_t(int16_t(left)), 2);
        PutLittleEndian(pcm, uint16_t(int16_t(right)), 2);
    }
    return RiffBuilder().Fmt(2, rate, 16).Chunk("data", pcm).Build();
}

uint64_t Fnv1a(const std::vector<float>& samples)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    for (size_t i = 0; i < samples.size() * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

enum class Call { Effect, EffectLoop, Background, BackgroundLoop, EffectVolume, BackgroundVolume, StopEffects, StopBackground };

struct Step {
    DWORD frames;  // rendered before the call
    Call call;
    const char* sound;
    int volume;
};

// On buffers that hand out OpenAL's own storage, and on buffers that upload.
using FixedScene = MapBufferEngine;

TEST_P(FixedScene, RendersTheSamplesItAlwaysHas)
{
    const std::string dir = m_dir.Path() + "/";
    Sound("shot.wav", ToneWave(6000, 440, 6000));
    Sound("thud.wav", ToneWave(30000, 110, 7000, 22050));  // resampled
    Sound("music.wav", ToneWave(5 * kOutputRate, 220, 5000));
    Sound("theme.wav", ToneWave(3 * kOutputRate, 330, 4000));
    Sound("blip.wav", ToneWave(700, 880, 3000));  // looped
    const Step steps[] = {
        {0, Call::BackgroundVolume, nullptr, -300},
        {0, Call::Background, "music.wav", 0},
        {1000, Call::Effect, "shot.wav", 0},
        // The same effect replayed on every channel and past them: the
        // eleventh and twelfth take channel 0 over.
        {300, Call::Effect, "shot.wav", 0},
        {300, Call::Effect, "thud.wav", 0},
        {300, Call::Effect, "shot.wav", 0},
        {300, Call::Effect, "thud.wav", 0},
        {300, Call::EffectVolume, nullptr, -800},
        {300, Call::Effect, "shot.wav", 0},
        {300, Call::Effect, "shot.wav", 0},
        {300, Call::Effect, "thud.wav", 0},
        {300, Call::Effect, "shot.wav", 0},
        {300, Call::Effect, "shot.wav", 0},
        {300, Call::Effect, "thud.wav", 0},
        {300, Call::Effect, "shot.wav", 0},
        {9000, Call::Background, "music.wav", 0},  // restarts it
        {5000, Call::EffectLoop, "blip.wav", 0},
        {2000, Call::BackgroundVolume, nullptr, -1500},
        {20000, Call::Background, "theme.wav", 0},  // replaces it
        {4000, Call::EffectVolume, nullptr, -10000},
        {3000, Call::EffectVolume, nullptr, 0},
        {3000, Call::Effect, "thud.wav", 0},
        {40000, Call::BackgroundLoop, "theme.wav", 0},
        {3 * kOutputRate, Call::StopEffects, nullptr, 0},  // the loop ran past the theme's end
        {2000, Call::Effect, "shot.wav", 0},
        {5000, Call::BackgroundVolume, nullptr, -10000},
        {4000, Call::BackgroundVolume, nullptr, 0},
        {6000, Call::StopBackground, nullptr, 0},
        {3000, Call::BackgroundLoop, "music.wav", 0},
        {7000, Call::Effect, "shot.wav", 0},
        {8000, Call::StopBackground, nullptr, 0},
    };
    std::vector<float> mix;
    auto render = [&](DWORD frames) {
        // In blocks of 441, as a device mixes periods.
        for (DWORD done = 0; done < frames;) {
            const DWORD count = frames - done < 441 ? frames - done : 441;
            std::vector<float> block = Render(count);
            mix.insert(mix.end(), block.begin(), block.end());
            done += count;
        }
    };
    for (const Step& step : steps) {
        render(step.frames);
        const std::string path = step.sound != nullptr ? dir + step.sound : "";
        switch (step.call) {
        case Call::Effect: ASSERT_TRUE(m_engine->PlayEffectFile(path.c_str(), false)); break;
        case Call::EffectLoop: ASSERT_TRUE(m_engine->PlayEffectFile(path.c_str(), true)); break;
        case Call::Background: ASSERT_TRUE(m_engine->PlayBackgroundFile(path.c_str(), false)); break;
        case Call::BackgroundLoop: ASSERT_TRUE(m_engine->PlayBackgroundFile(path.c_str(), true)); break;
        case Call::EffectVolume: m_engine->SetEffectVolume(step.volume); break;
        case Call::BackgroundVolume: m_engine->SetBackgroundVolume(step.volume); break;
        case Call::StopEffects: m_engine->StopAllEffects(); break;
        case Call::StopBackground: m_engine->StopBackground(); break;
        }
    }
    render(kOutputRate);
    EXPECT_EQ(m_engine->m_sounds.GetSize(), 5);
    float loudest = 0;
    for (float sample : mix)
        loudest = fmaxf(loudest, fabsf(sample));
    EXPECT_GT(loudest, 0.3f) << "the scene is heard";
    // Taken from the engine that made a fresh buffer for every play.
    EXPECT_EQ(Fnv1a(mix), 0x5d9ac955f57b192cull) << std::hex << Fnv1a(mix);
}

INSTANTIATE_TEST_SUITE_P(MappedAndUploaded, FixedScene, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Uploaded"; });

}  // namespace
