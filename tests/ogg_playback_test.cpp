// Ogg Vorbis and decoded WAVE sounds through the engine on a loopback device.
#include "support/loopback_engine.h"
#include "support/ogg_fixtures.h"

#include <orvane_module.h>

#include <math.h>
#include <stdio.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

using OggEngine = LoopbackEngine;

TEST_F(OggEngine, AnOggSoundPlayedTwiceIsDecodedOnce)
{
    std::string path = Sound("music.ogg", ReadAll(Fixture("stereo44100.ogg")));
    ASSERT_TRUE(m_engine->PlayBackgroundFile(path.c_str(), false));
    ASSERT_EQ(remove(path.c_str()), 0);
    ASSERT_TRUE(m_engine->PlayEffectFile(path.c_str(), false)) << "found in the cache, not read again";
    EXPECT_EQ(m_engine->m_sounds.GetSize(), 1);
    std::vector<float> out = Render(kSettleFrames);
    float peak = 0;
    for (float sample : out)
        peak = fmaxf(peak, fabsf(sample));
    EXPECT_GT(peak, 0.5f) << "both copies are heard";

    Bytes mono = ReadAll(Fixture("mono22050.ogg"));
    HMODULE module = OrvaneCreateMemoryModule();
    OrvaneAddModuleResource(module, "VOICE", "OGG", mono.data(), mono.size());
    EXPECT_TRUE(m_engine->PlayEffectResource(module, "voice", "ogg", false));
    EXPECT_TRUE(m_engine->m_effectChannels[1].IsPlaying());
    OrvaneDestroyModule(module);
}

// The WAVE formats decoded at load are heard, where as stored they would
// have been refused and silent.
TEST_F(OggEngine, DecodedWaveFormatsAreHeard)
{
    for (const char* name : {"ulaw.wav", "alaw.wav", "ms-adpcm.wav", "ima-adpcm.wav", "gsm610.wav", "double.wav",
                             "pcm12.wav", "pcm16-align2.wav"}) {
        SCOPED_TRACE(name);
        m_engine->StopAllEffects();
        Render(kSettleFrames);
        ASSERT_TRUE(m_engine->PlayEffectFile(Fixture(name).c_str(), false));
        std::vector<float> out = Render(kSettleFrames);
        float peak = 0;
        for (float sample : out)
            peak = fmaxf(peak, fabsf(sample));
        EXPECT_GT(peak, 0.2f);
    }
}

// A 64-bit float sound, decoded at load, plays at the level of the same
// sound as 32-bit float, which the device plays as stored: one second of
// a 441 Hz sine at -20 dBFS peaks at 0.1 either way.
TEST_F(OggEngine, DoubleWavePlaysAtTheLevelOfTheSameFloatWave)
{
    m_engine->SetEffectVolume(0);
    float peaks[2] = {};
    for (int bits : {32, 64}) {
        std::vector<double> sine(kOutputRate);
        for (DWORD i = 0; i < kOutputRate; ++i)
            sine[i] = 0.1 * sin(2 * kPi * 441 * i / kOutputRate);
        const std::string path = Sound(std::to_string(bits) + ".wav", FloatWave(uint16_t(bits), sine, kOutputRate));
        m_engine->StopAllEffects();
        Render(kSettleFrames);
        ASSERT_TRUE(m_engine->PlayEffectFile(path.c_str(), false));
        for (float sample : Render(kOutputRate))
            peaks[bits / 64] = fmaxf(peaks[bits / 64], fabsf(sample));
    }
    EXPECT_NEAR(peaks[0], 0.1f, 1.0f / 32768) << "32-bit float as stored";
    EXPECT_NEAR(peaks[1] * 32768, peaks[0] * 32768, 1.0f) << "64-bit float within one 16-bit step";
}

}  // namespace
