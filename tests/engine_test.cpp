// The engine on a loopback device: channels, background, volumes, lifecycle.
#include "support/loopback_engine.h"

#include "platform/device_counting.h"
#include "platform/loopback_device.h"
#include "platform/al_storage.h"
#include "platform/module_counting.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

constexpr float kLevel = 8192.0f / 32768.0f;  // 0.25 full scale
// About three steps of a 16-bit sample (1 / 32768 is 0.00003), far below the 0.03 that one more or
// one less sound at level 1000 makes.
constexpr float kTolerance = 1e-4f;

// Turns a volume in hundredths of a decibel into a linear factor: -10 gives 0.9886, -600 gives
// 0.501 and -2000 gives 0.1. At -10000 it gives 0.00001, not zero, so the tests for silence write
// 0 themselves.
float Gain(int volume)
{
    return float(pow(10.0, volume / 2000.0));
}

using Engine = LoopbackEngine;

// Engines off the loopback device play on OpenAL Soft's null driver, which
// needs no sound card. It is chosen before the process opens its first
// device, unless the environment names a driver already.
const bool g_nullDriver = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

// Buffers are made afresh for every play, so a channel's sound is told by
// its length: a short sound has ended where a long one still plays.
bool Playing(COrvane* engine, int channel)
{
    return engine->m_effectChannels[channel].IsPlaying();
}

// The loopback device moves on by the frames rendered, so the test decides which sounds have
// ended. The long sound lasts kOutputRate frames, and all rendering here must stay below that, or
// channels would come free by themselves.
TEST_F(Engine, EffectsOverlapOnTenChannelsAndTheEleventhTakesChannelZero)
{
    std::string longSound = Sound("long.wav", LevelWave(kOutputRate, 1000, 0));
    std::string shortSound = Sound("short.wav", LevelWave(1000, 1000, 0));
    for (int i = 0; i < kEffectChannels; ++i)
        ASSERT_TRUE(m_engine->PlayEffectFile(longSound.c_str(), false));
    for (int i = 0; i < kEffectChannels; ++i)
        EXPECT_TRUE(Playing(m_engine, i)) << i;
    EXPECT_EQ(m_engine->m_sounds.GetSize(), 1) << "one record for one sound on ten channels";
    Level mixed = LevelAfter(kSettleFrames);
    // With the default volume of -10 the left side is 10 * 0.9886 * 1000 / 32768 = 0.3017; a
    // channel that did not sound would lower it by 0.03.
    EXPECT_NEAR(mixed.left, 10 * Gain(-10) * 1000 / 32768.0f, kTolerance) << "mixing is additive";

    ASSERT_TRUE(m_engine->PlayEffectFile(shortSound.c_str(), false));
    // 2048 frames outlast the short sound's 1000, so channel 0 falls silent only if it was the one
    // taken over.
    Render(2048);
    EXPECT_FALSE(Playing(m_engine, 0)) << "the short sound took over channel 0";
    for (int i = 1; i < kEffectChannels; ++i)
        EXPECT_TRUE(Playing(m_engine, i)) << i;
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 9 * Gain(-10) * 1000 / 32768.0f, kTolerance);
}

// A sound on many channels holds one copy of its samples, not one a channel,
// and the copy goes with the last channel that holds it: no scene holds more
// than when every channel had a copy of its own.
TEST_F(Engine, ChannelsPlayingOneSoundShareOneCopyUntilTheLastLetsGo)
{
    const Bytes image = LevelWave(kOutputRate, 1000, 0);
    // Four bytes a frame: two channels of 16 bits.
    const size_t pcmBytes = size_t(kOutputRate) * 4;
    std::string longSound = Sound("long.wav", image);
    std::string other = Sound("other.wav", LevelWave(100, 0, 1000));
    const size_t before = al_layer::LiveStorageBytes();
    // Two plays more than there are channels, so that taking over a busy channel is covered as
    // well. They replace holders of the same sound and must not add a copy.
    for (int i = 0; i < kEffectChannels + 2; ++i)
        ASSERT_TRUE(m_engine->PlayEffectFile(longSound.c_str(), false));
    ASSERT_TRUE(m_engine->PlayBackgroundFile(longSound.c_str(), true));
    EXPECT_EQ(al_layer::LiveStorageBytes() - before, pcmBytes) << "one copy on eleven channels";
    Render(5000);
    // Ten effects and the background, all on the left side: 11 * 0.9886 * 1000 / 32768 = 0.3319.
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 11 * Gain(-10) * 1000 / 32768.0f, kTolerance)
        << "each channel plays it from its own start";

    // Each channel in turn takes another sound; the last one lets it go.
    m_engine->StopAllEffects();
    // These plays loop, so a channel once taken stays busy and ten plays reach all ten channels.
    // The other sound has 100 frames, hence the 400 bytes expected below, and sounds on the right
    // side, which leaves the left to the long sound.
    for (int i = 0; i < kEffectChannels; ++i)
        ASSERT_TRUE(m_engine->PlayEffectFile(other.c_str(), true));
    EXPECT_EQ(al_layer::LiveStorageBytes() - before, pcmBytes + 400) << "the background still holds it";
    ASSERT_TRUE(m_engine->PlayBackgroundFile(other.c_str(), false));
    // The background was the long sound's last holder, so giving it another sound leaves the 400
    // bytes alone.
    EXPECT_EQ(al_layer::LiveStorageBytes() - before, 400u);
    ASSERT_TRUE(m_engine->PlayBackgroundFile(longSound.c_str(), false));
    EXPECT_EQ(al_layer::LiveStorageBytes() - before, pcmBytes + 400) << "filled afresh from the cache";
    // The left side carries the background alone, 0.9886 * 1000 / 32768 = 0.0302, which shows that
    // the copy filled again holds the right samples.
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, Gain(-10) * 1000 / 32768.0f, kTolerance);
    m_engine->Release();
    // Set to null because the engine must not be used after its last Release.
    m_engine = nullptr;
    EXPECT_EQ(al_layer::LiveStorageBytes(), before) << "Release frees every copy";
}

TEST_F(Engine, AnEndedEffectFreesItsChannel)
{
    std::string longSound = Sound("long.wav", LevelWave(kOutputRate, 1000, 0));
    std::string shortSound = Sound("short.wav", LevelWave(1000, 1000, 0));
    // Only channel 3 gets the short sound, so after 2048 frames it is the one free channel, and a
    // search that fell back on channel 0 would be noticed.
    for (int i = 0; i < kEffectChannels; ++i)
        m_engine->PlayEffectFile(i == 3 ? shortSound.c_str() : longSound.c_str(), false);
    Render(2048);
    EXPECT_FALSE(Playing(m_engine, 3));
    // An ended sound is told by the buffer's state, not by a null m_buffer; code that looks for a
    // free channel must not rely on the pointer.
    EXPECT_NE(m_engine->m_effectChannels[3].m_buffer, nullptr) << "an ended sound keeps its buffer";
    m_engine->PlayEffectFile(longSound.c_str(), false);
    for (int i = 0; i < kEffectChannels; ++i)
        EXPECT_TRUE(Playing(m_engine, i)) << i << ": channel 3 was reused, channel 0 kept its sound";

    EXPECT_TRUE(m_engine->StopAllEffects());
    for (int i = 0; i < kEffectChannels; ++i)
        EXPECT_NE(m_engine->m_effectChannels[i].m_buffer, nullptr) << "stopped buffers stay on their channels";
    // The short sound goes to channel 0 while channel 1 stays stopped, so the search starts from
    // the first channel again.
    m_engine->PlayEffectFile(shortSound.c_str(), false);
    EXPECT_TRUE(Playing(m_engine, 0)) << "after StopAllEffects channel 0 is free";
    EXPECT_FALSE(Playing(m_engine, 1));
}

// A channel found playing is not asked again until near its sound's end:
// one that ends on its own while the other nine play is the next play's,
// and only once it has ended.
TEST_F(Engine, AnEffectEndingOnItsOwnAmongBusyChannelsIsTakenOnlyOnceEnded)
{
    std::string longSound = Sound("long.wav", LevelWave(4 * kOutputRate, 1000, 0));
    std::string halfSecond = Sound("half.wav", LevelWave(kOutputRate / 2, 1000, 0));
    for (int i = 0; i < kEffectChannels; ++i)
        ASSERT_TRUE(m_engine->PlayEffectFile(i == 3 ? halfSecond.c_str() : longSound.c_str(), false));
    // Stops 2048 frames short of the end of the half-second sound. All ten channels are still
    // busy, so the next play has to take channel 0 over.
    Render(kOutputRate / 2 - 2048);
    ASSERT_TRUE(m_engine->PlayEffectFile(longSound.c_str(), false));
    // half.wav is the second sound loaded, so its record is at index 1. Finding it on channel 3
    // shows that the play went elsewhere.
    EXPECT_EQ(m_engine->m_effectChannels[3].m_sound, m_engine->m_sounds.GetAt(1))
        << "channel 3 still plays: channel 0 was taken over";
    // Passes the end by 2048 frames. A bound on the playing time kept too long would still count
    // channel 3 as busy and send the play to channel 0 again.
    Render(4096);
    ASSERT_TRUE(m_engine->PlayEffectFile(longSound.c_str(), false));
    // Channel 0 holds the long sound, so equal records mean that channel 3 no longer holds the
    // half-second one.
    EXPECT_EQ(m_engine->m_effectChannels[3].m_sound, m_engine->m_effectChannels[0].m_sound)
        << "the ended channel took the play";
    for (int i = 0; i < kEffectChannels; ++i)
        EXPECT_TRUE(Playing(m_engine, i)) << i;
}

TEST_F(Engine, OneShotEndsInTheRenderThatReachesItsEnd)
{
    // 22050 Hz into 44100 Hz: step 2048, so 1000 frames end after 2000.
    std::string path = Sound("half.wav", LevelWave(1000, 1000, 1000, 22050));
    m_engine->PlayBackgroundFile(path.c_str(), false);
    // Rendering 1999 frames and then one more pins the end to the exact frame: a sound that ended
    // a frame early or late fails one of the two checks.
    Render(1999);
    EXPECT_TRUE(m_engine->IsBackgroundPlaying());
    Render(1);
    EXPECT_FALSE(m_engine->IsBackgroundPlaying());
    EXPECT_TRUE(m_engine->StopBackground()) << "nothing to stop";
}

TEST_F(Engine, BackgroundReplacesAndRestarts)
{
    // First half quiet, second half loud: the level tells where it plays.
    Bytes pcm;
    // 10000 frames at 4096 / 32768 = 0.125, then 10000 at 0.25, the same on both sides.
    for (int i = 0; i < 20000; ++i) {
        int16_t v = i < 10000 ? 4096 : 8192;
        PutLittleEndian(pcm, uint16_t(v), 2);
        PutLittleEndian(pcm, uint16_t(v), 2);
    }
    std::string stepped = Sound("stepped.wav", RiffBuilder().Fmt(2, kOutputRate, 16).Chunk("data", pcm).Build());
    std::string effect = Sound("effect.wav", LevelWave(kOutputRate, 8192, 0));
    // Volume 0 is a gain of 1, so the levels below are the sample values themselves.
    m_engine->SetBackgroundVolume(0);
    m_engine->SetEffectVolume(0);
    ASSERT_TRUE(m_engine->PlayBackgroundFile(stepped.c_str(), false));
    m_engine->PlayEffectFile(effect.c_str(), true);
    // 15000 frames lie inside the loud half. The effect sounds on the left only, so the right side
    // shows the background alone.
    EXPECT_NEAR(LevelAfter(15000).right, 0.25f, kTolerance);
    ASSERT_TRUE(m_engine->PlayBackgroundFile(stepped.c_str(), false));
    Level restarted = LevelAfter(kSettleFrames);
    // Had the sound gone on instead of restarting, the level would still be 0.25 or already 0.
    EXPECT_NEAR(restarted.right, 0.125f, kTolerance) << "the same sound restarts from its beginning";
    // The effect's 0.25 and the background's 0.125 add up on the left, so restarting the
    // background left the effect untouched.
    EXPECT_NEAR(restarted.left, 0.25f + 0.125f, kTolerance) << "the effect plays on";

    std::string other = Sound("other.wav", LevelWave(kOutputRate, 0, 2048));
    ASSERT_TRUE(m_engine->PlayBackgroundFile(other.c_str(), true));
    EXPECT_NEAR(LevelAfter(kSettleFrames).right, 2048 / 32768.0f, kTolerance);
}

TEST_F(Engine, LoopingBackgroundPlaysUntilStopped)
{
    // 500 frames, so the 10000 rendered below are twenty laps.
    std::string path = Sound("loop.wav", LevelWave(500, 0, 1000));
    // Stopping with no background ever played succeeds too, and leaves nothing that hinders the
    // play that follows.
    EXPECT_TRUE(m_engine->StopBackground());
    EXPECT_FALSE(m_engine->IsBackgroundPlaying());
    ASSERT_TRUE(m_engine->PlayBackgroundFile(path.c_str(), true));
    Render(10000);
    EXPECT_TRUE(m_engine->IsBackgroundPlaying());
    DWORD status = 0;
    m_engine->m_backgroundChannel.m_buffer->GetStatus(&status);
    // Compared as a whole, so a further status bit, such as a lost buffer, fails the check as
    // well.
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    EXPECT_TRUE(m_engine->StopBackground());
    EXPECT_FALSE(m_engine->IsBackgroundPlaying());
    EXPECT_NEAR(LevelAfter(kSettleFrames).right, 0.0f, kTolerance);
}

TEST_F(Engine, VolumesApplyToPlayingAndLaterSoundsOfTheirKindOnly)
{
    // Effects sound on the left and the background on the right, so each side measures one kind
    // and shows at once a volume applied to the wrong one. Four seconds keep both playing through
    // all the renders.
    std::string effect = Sound("left.wav", LevelWave(4 * kOutputRate, 8192, 0));
    std::string background = Sound("right.wav", LevelWave(4 * kOutputRate, 0, 8192));
    m_engine->PlayEffectFile(effect.c_str(), false);
    m_engine->PlayBackgroundFile(background.c_str(), false);
    Level start = LevelAfter(kSettleFrames);
    EXPECT_NEAR(start.left, kLevel * Gain(-10), kTolerance);
    EXPECT_NEAR(start.right, kLevel * Gain(-10), kTolerance);

    EXPECT_TRUE(m_engine->SetEffectVolume(-600));
    Level effectsDown = LevelAfter(kSettleFrames);
    EXPECT_NEAR(effectsDown.left, kLevel * Gain(-600), kTolerance) << "-6 dB is a gain of 0.501";
    EXPECT_NEAR(effectsDown.right, kLevel * Gain(-10), kTolerance);

    EXPECT_TRUE(m_engine->SetBackgroundVolume(-2000));
    Level backgroundDown = LevelAfter(kSettleFrames);
    EXPECT_NEAR(backgroundDown.left, kLevel * Gain(-600), kTolerance);
    // -2000 is a gain of 0.1, giving 0.025 on the right, while the left stays at 0.25 * 0.501 =
    // 0.125.
    EXPECT_NEAR(backgroundDown.right, kLevel * 0.1f, kTolerance);

    m_engine->PlayEffectFile(effect.c_str(), false);
    // The first effect still plays, so two at -600 make 0.2506. A new effect started at the
    // default -10 would add 0.247 rather than 0.125.
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 2 * kLevel * Gain(-600), kTolerance) << "later effects too";

    EXPECT_TRUE(m_engine->SetBackgroundVolume(-10000));
    EXPECT_NEAR(LevelAfter(kSettleFrames).right, 0.0f, kTolerance) << "-10000 is silence";
}

// Volumes outside the device's -10000..0 reach it clamped, set before a play
// or while it plays; the engine keeps and reports the host's value. Played
// on all ten effect channels, so a channel the change skips is heard.
TEST_F(Engine, VolumesBeyondTheDevicesRangePlayClampedAndAreReportedAsSet)
{
    std::string effect = Sound("left.wav", LevelWave(4 * kOutputRate, 1000, 0));
    std::string background = Sound("right.wav", LevelWave(4 * kOutputRate, 0, 1000));
    const float one = 1000 / 32768.0f;
    struct Case {
        int volume;
        // Values below -10000 must come out as silence and values above 0 as gain 1. -10001 and 1
        // lie just past the limits, and INT_MIN and INT_MAX catch arithmetic that overflows before
        // the clamp.
        float gain;
    } cases[] = {{-10001, 0.0f}, {-20000, 0.0f}, {INT_MIN, 0.0f}, {1, 1.0f}, {INT_MAX, 1.0f}};
    for (const Case& c : cases) {
        for (bool whilePlaying : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.volume << (whilePlaying ? " while playing" : " before the play"));
            // Frees the ten channels for this round, since the sounds of the round before may
            // still be playing. The background needs no stop: its next play replaces it.
            m_engine->StopAllEffects();
            // When the change is to come while playing, the sounds start at -600, a volume that
            // gives neither of the expected gains, so a change that did nothing is noticed.
            EXPECT_TRUE(m_engine->SetEffectVolume(whilePlaying ? -600 : c.volume));
            EXPECT_TRUE(m_engine->SetBackgroundVolume(whilePlaying ? -600 : c.volume));
            for (int i = 0; i < kEffectChannels; ++i)
                ASSERT_TRUE(m_engine->PlayEffectFile(effect.c_str(), false));
            ASSERT_TRUE(m_engine->PlayBackgroundFile(background.c_str(), false));
            if (whilePlaying) {
                Level before = LevelAfter(kSettleFrames);
                // Ten channels at 1000 make 0.305 at full volume and 0.153 at -600. This confirms
                // the starting level before the change, and the sum stays below full scale.
                ASSERT_NEAR(before.left, kEffectChannels * one * Gain(-600), kTolerance);
                EXPECT_TRUE(m_engine->SetEffectVolume(c.volume));
                EXPECT_TRUE(m_engine->SetBackgroundVolume(c.volume));
            }
            Level level = LevelAfter(kSettleFrames);
            EXPECT_NEAR(level.left, kEffectChannels * one * c.gain, kTolerance);
            EXPECT_NEAR(level.right, one * c.gain, kTolerance);
            EXPECT_EQ(m_engine->GetEffectVolume(), c.volume);
            EXPECT_EQ(m_engine->GetBackgroundVolume(), c.volume);
        }
    }
}

TEST_F(Engine, ResourcesPlayWithWaveAsTheDefaultType)
{
    Bytes image = LevelWave(1000, 100, 100);
    HMODULE module = OrvaneCreateMemoryModule();
    OrvaneAddModuleResource(module, "CLICK", "WAVE", image.data(), image.size());
    // These three plays spell the type in three ways and must all find the one resource added as
    // WAVE.
    EXPECT_TRUE(m_engine->PlayEffectResource(module, "CLICK", nullptr, false));
    EXPECT_TRUE(m_engine->PlayEffectResource(module, "CLICK", "", false));
    EXPECT_TRUE(m_engine->PlayBackgroundResource(module, "CLICK", "WAVE", false));
    EXPECT_EQ(m_engine->m_sounds.GetSize(), 1) << "null, empty and \"WAVE\" name one key";
    EXPECT_TRUE(m_engine->IsBackgroundPlaying());
    // The module has no entry of type OGG, so the lookup fails; the engine does not fall back on
    // WAVE when a type is given.
    EXPECT_FALSE(m_engine->PlayEffectResource(module, "CLICK", "OGG", false));
    EXPECT_FALSE(m_engine->PlayEffectResource(module, "CLICK", std::string(260, 'T').c_str(), false))
        << "a type too long for its buffer would be cut";
    EXPECT_FALSE(m_engine->PlayEffectResource(module, "", "WAVE", false));
    EXPECT_FALSE(m_engine->PlayBackgroundResource(module, nullptr, "WAVE", false));
    m_engine->Release();
    m_engine = nullptr;
    // Read before OrvaneDestroyModule: once the module is gone its handle is unknown and the count
    // is 0 whatever was loaded, which would prove nothing.
    EXPECT_EQ(OrvaneCountLoadedResources(module), 0) << "Release freed the resource";
    OrvaneDestroyModule(module);
}

TEST_F(Engine, PlaysFailWithoutASoundAndChangeNoChannel)
{
    EXPECT_FALSE(m_engine->PlayEffectFile(nullptr, false));
    EXPECT_FALSE(m_engine->PlayEffectFile("", false));
    EXPECT_FALSE(m_engine->PlayBackgroundFile((m_dir.Path() + "/absent.wav").c_str(), false));
    // A failed play must leave no record behind and no buffer on any channel, or later plays would
    // find a sound that was never loaded.
    EXPECT_EQ(m_engine->m_sounds.GetSize(), 0);
    for (const CDSoundBuffer& channel : m_engine->m_effectChannels)
        EXPECT_EQ(channel.m_buffer, nullptr);
    EXPECT_EQ(m_engine->m_backgroundChannel.m_buffer, nullptr);
}

TEST_F(Engine, ABufferTheDeviceRefusesStillCountsAsPlayed)
{
    // A compressed format loads (only the device judges formats) but makes
    // no buffer; so does an empty "data" chunk.
    std::string adpcm = Sound("adpcm.wav", RiffBuilder().Chunk("fmt ", FormatBody(2, 1, 22050, 4, 20, 2)).Data(256).Build());
    std::string empty = Sound("empty.wav", RiffBuilder().Fmt().Data(0).Build());
    // The play reports success because the sound was loaded, although no buffer was made; the
    // return value alone does not tell that something is heard.
    EXPECT_TRUE(m_engine->PlayEffectFile(adpcm.c_str(), false));
    EXPECT_EQ(m_engine->m_effectChannels[0].m_buffer, nullptr);
    EXPECT_TRUE(m_engine->PlayBackgroundFile(empty.c_str(), false));
    EXPECT_EQ(m_engine->m_backgroundChannel.m_buffer, nullptr);
    EXPECT_FALSE(m_engine->IsBackgroundPlaying());
    Level silence = LevelAfter(kSettleFrames);
    // Compared exactly, not within a tolerance: with no buffer there is nothing to mix.
    EXPECT_EQ(silence.left, 0.0f);
    EXPECT_EQ(silence.right, 0.0f);
}

TEST_F(Engine, ALoopingEffectHoldsItsChannelPastItsLength)
{
    std::string click = Sound("click.wav", LevelWave(500, 1000, 0));
    ASSERT_TRUE(m_engine->PlayEffectFile(click.c_str(), true));
    // 5000 frames are ten laps of the 500-frame sound, so a busy check that went by the sound's
    // length alone would take the channel for free.
    Render(5000);
    EXPECT_TRUE(Playing(m_engine, 0)) << "ten times its length, and still playing";
    ASSERT_TRUE(m_engine->PlayEffectFile(click.c_str(), false));
    EXPECT_TRUE(Playing(m_engine, 0));
    EXPECT_TRUE(Playing(m_engine, 1)) << "the next effect took the next channel";
}

TEST_F(Engine, EachKindPlaysAtItsOwnVolume)
{
    // Both volumes are set before anything plays, so they must be kept and given to the buffers
    // made later: 0.25 * 0.708 = 0.177 on the left and 0.25 * 0.355 = 0.089 on the right.
    m_engine->SetEffectVolume(-300);
    m_engine->SetBackgroundVolume(-900);
    std::string effect = Sound("left.wav", LevelWave(kOutputRate, 8192, 0));
    std::string background = Sound("right.wav", LevelWave(kOutputRate, 0, 8192));
    m_engine->PlayEffectFile(effect.c_str(), false);
    m_engine->PlayBackgroundFile(background.c_str(), false);
    Level level = LevelAfter(kSettleFrames);
    EXPECT_NEAR(level.left, kLevel * Gain(-300), kTolerance);
    EXPECT_NEAR(level.right, kLevel * Gain(-900), kTolerance);
}

TEST_F(Engine, StopAllEffectsStopsEveryChannelAndLeavesTheBackground)
{
    std::string effect = Sound("left.wav", LevelWave(1000, 8192, 0));
    std::string background = Sound("right.wav", LevelWave(1000, 0, 8192));
    // All plays loop, so no channel can end by itself; one found not playing below was stopped by
    // StopAllEffects.
    for (int i = 0; i < kEffectChannels; ++i)
        ASSERT_TRUE(m_engine->PlayEffectFile(effect.c_str(), true));
    ASSERT_TRUE(m_engine->PlayBackgroundFile(background.c_str(), true));
    EXPECT_TRUE(m_engine->StopAllEffects());
    for (int i = 0; i < kEffectChannels; ++i)
        EXPECT_FALSE(Playing(m_engine, i)) << i;
    EXPECT_TRUE(m_engine->IsBackgroundPlaying());
    Level level = LevelAfter(kSettleFrames);
    EXPECT_NEAR(level.left, 0.0f, kTolerance);
    EXPECT_NEAR(level.right, kLevel * Gain(-10), kTolerance);
}

TEST(EngineLifecycle, AResourcePlayBeforeInitializeLoadsNothing)
{
    Bytes image = LevelWave(1000, 100, 100);
    HMODULE module = OrvaneCreateMemoryModule();
    OrvaneAddModuleResource(module, "CLICK", "WAVE", image.data(), image.size());
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    // The resource exists and could be loaded, so the refusal comes from the engine having no
    // device, and it must come before anything is added to m_sounds.
    EXPECT_FALSE(engine->PlayEffectResource(module, "CLICK", nullptr, false));
    EXPECT_FALSE(engine->PlayBackgroundResource(module, "CLICK", "WAVE", false));
    EXPECT_EQ(engine->m_sounds.GetSize(), 0);
    engine->Release();
    OrvaneDestroyModule(module);
}

TEST(EngineLifecycle, VolumesStopsAndQueriesWorkWithoutADevice)
{
    IOrvane* engine = CreateOrvane();
    ASSERT_NE(engine, nullptr);
    // -10 is the volume both kinds start with, which the level checks of other tests rely on
    // through Gain(-10).
    EXPECT_EQ(engine->GetEffectVolume(), -10);
    EXPECT_EQ(engine->GetBackgroundVolume(), -10);
    EXPECT_TRUE(engine->SetEffectVolume(-600));
    EXPECT_EQ(engine->GetEffectVolume(), -600);
    EXPECT_TRUE(engine->StopAllEffects());
    EXPECT_TRUE(engine->StopBackground());
    EXPECT_FALSE(engine->IsBackgroundPlaying());
    EXPECT_FALSE(engine->PlayEffectFile("whatever.wav", false)) << "no device yet";
    EXPECT_EQ(static_cast<COrvane*>(engine)->m_sounds.GetSize(), 0) << "nothing loaded";
    engine->Release();  // never initialised: frees it without a device
}

// A host here has no window to give: null is what it passes.
TEST(EngineLifecycle, InitializesWithoutAWindowAndKeepsTheVolumeSetBefore)
{
    // Has to come before Initialize, which opens the device.
    OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
    TempDir dir;
    std::string path = dir.Write("a.wav", LevelWave(kOutputRate, 8192, 8192));
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    engine->SetEffectVolume(-600);
    EXPECT_FALSE(engine->PlayEffectFile(path.c_str(), false)) << "no play before Initialize";
    // A play does not open the device by itself; only Initialize does.
    EXPECT_EQ(engine->m_directSound, nullptr);
    ASSERT_TRUE(engine->Initialize(nullptr));
    ASSERT_TRUE(engine->PlayEffectFile(path.c_str(), false));
    std::vector<float> out(kSettleFrames * 2);
    OrvaneRenderEngine(engine, out.data(), kSettleFrames);
    // The last value is the right side of the last frame; the sound has the same level on both
    // sides, so either would do.
    EXPECT_NEAR(out.back(), kLevel * Gain(-600), kTolerance) << "the volume set before Initialize applies";
    engine->Release();
    // Rate 0 ends the loopback selection. Without it the tests below that need an ordinary device
    // would get a loopback one.
    OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
}

TEST_F(Engine, ARepeatedInitializeKeepsTheOneDeviceAndWhatPlaysOnIt)
{
    std::string effect = Sound("left.wav", LevelWave(4 * kOutputRate, 1000, 0));
    std::string background = Sound("right.wav", LevelWave(500, 0, 1000));
    // Counted while the fixture's engine already holds its device, so the count must stay the same
    // through the repeats and be one less after Release.
    const long devices = OrvaneCountLiveDevices();
    ASSERT_TRUE(m_engine->PlayEffectFile(effect.c_str(), false));
    ASSERT_TRUE(m_engine->PlayBackgroundFile(background.c_str(), true));
    Render(kSettleFrames);
    IDirectSound* device = m_engine->m_directSound;
    // Turns between null and a real window, so neither a repeated call nor a changed window may
    // replace the device.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(m_engine->Initialize(i % 2 == 0 ? nullptr : TestWindow())) << i;
    EXPECT_EQ(m_engine->m_directSound, device);
    EXPECT_EQ(OrvaneCountLiveDevices(), devices);
    EXPECT_TRUE(m_engine->IsBackgroundPlaying());
    Level kept = LevelAfter(kSettleFrames);
    EXPECT_NEAR(kept.left, Gain(-10) * 1000 / 32768.0f, kTolerance) << "the effect plays on";
    EXPECT_NEAR(kept.right, Gain(-10) * 1000 / 32768.0f, kTolerance) << "the background plays on";
    ASSERT_TRUE(m_engine->PlayEffectFile(effect.c_str(), false));
    // Two effects now play, 2 * 0.9886 * 1000 / 32768 = 0.0603: the new one was made on the kept
    // device and mixes with the old.
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 2 * Gain(-10) * 1000 / 32768.0f, kTolerance) << "and plays still work";
    m_engine->Release();
    m_engine = nullptr;
    EXPECT_EQ(OrvaneCountLiveDevices(), devices - 1) << "Release ends the one device";
}

// On a real device each device mixes on a thread of its own.
TEST(EngineLifecycle, OnARealDeviceRepeatedInitializeLeavesNoThreadBehind)
{
    // True when the driver setting is in place: setenv with overwrite 0 also succeeds if the
    // environment already named a driver.
    ASSERT_TRUE(g_nullDriver);
    const int threads = CountThreads();
    const long devices = OrvaneCountLiveDevices();
    IOrvane* engine = CreateOrvane();
    ASSERT_TRUE(engine->Initialize(nullptr));
    // Taken after the first Initialize, so the threads of the one device are part of it and any
    // thread that a repeat adds shows up as a difference.
    const int withOne = CountThreads();
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(engine->Initialize(nullptr)) << i;
    EXPECT_EQ(CountThreads(), withOne);
    EXPECT_EQ(OrvaneCountLiveDevices(), devices + 1);
    engine->Release();
    // Compared with the count from before the engine was made, so the device's threads must have
    // ended by the time Release returns.
    EXPECT_EQ(CountThreads(), threads);
    EXPECT_EQ(OrvaneCountLiveDevices(), devices);
}

// Only an engine on the loopback device renders; any other leaves the
// caller's memory as it was.
TEST(EngineLifecycle, RenderingAnEngineWithoutALoopbackDeviceFailsAndWritesNothing)
{
    ASSERT_TRUE(g_nullDriver);
    IOrvane* never = CreateOrvane();
    IOrvane* real = CreateOrvane();
    ASSERT_TRUE(real->Initialize(nullptr));
    // One engine has no device at all and the other has one that is not a loopback; the two must
    // be refused alike.
    for (IOrvane* engine : {never, real}) {
        SCOPED_TRACE(engine == never ? "never initialised" : "on a real device");
        // 1024 frames of two floats, 8192 bytes, filled with a pattern that silence would not
        // leave. Counting all of them unchanged shows that not even zeros were written.
        std::vector<unsigned char> out(1024 * 2 * sizeof(float), 0x5A);
        EXPECT_FALSE(OrvaneRenderEngine(engine, out.data(), 1024));
        EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), ptrdiff_t(out.size()));
    }
    // Each of the device layer's two calls refuses a real device on its own.
    IDirectSound* device = static_cast<COrvane*>(real)->m_directSound;
    EXPECT_EQ(OrvaneLoopbackFrameBytes(device), 0u);
    std::vector<unsigned char> out(1024 * 2 * sizeof(float), 0x5A);
    EXPECT_FALSE(OrvaneRenderLoopback(device, out.data(), 1024));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), ptrdiff_t(out.size()));
    never->Release();
    real->Release();
}

}  // namespace
