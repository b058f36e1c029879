// Ogg Vorbis sounds through the engine on a loopback device.
#include "support/loopback_engine.h"
#include "support/ogg_fixtures.h"

#include <orvane_module.h>

#include <math.h>
#include <stdio.h>

namespace {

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
                             "pcm12.wav"}) {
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

}  // namespace
