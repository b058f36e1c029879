// Engines side by side: one per thread, each reaching its own device; a
// host's own OpenAL context left as it was; module handles that are not (or
// no longer) modules.
#include "support/loopback_engine.h"

#include <orvane_module.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

#include <math.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kRounds = 50;

// One thread's rounds: an engine, a sound of its own level on its own side,
// the level rendered, Release. Returns how many rounds went wrong.
int PlayRounds(const std::string& path, bool left, float level)
{
    int wrong = 0;
    // The buffer is shared by the rounds, so a round that fails before rendering leaves older
    // samples in it. They can't turn that round good, because the flag is already false by then.
    std::vector<float> out(size_t(kSettleFrames) * 2);
    for (int round = 0; round < kRounds; ++round) {
        IOrvane* engine = CreateOrvane();
        bool right = engine != nullptr && engine->Initialize(nullptr) && engine->SetEffectVolume(0) &&
                     engine->PlayEffectFile(path.c_str(), true) && engine->PlayBackgroundFile(path.c_str(), false) &&
                     OrvaneRenderEngine(engine, out.data(), kSettleFrames);
        // Samples are interleaved left, right, so the last frame is the final two floats. For
        // level 0.25 the sum is 0.25 * (1 + 0.98855), about 0.4971, while the other side must be
        // exactly 0: any sound from the other thread's engine would show there.
        const float mine = out[out.size() - (left ? 2 : 1)];
        const float other = out[out.size() - (left ? 1 : 2)];
        // The effect at 0 dB and the background at -0.1 dB, both on our side.
        right = right && fabsf(mine - level * (1.0f + float(pow(10.0, -10 / 2000.0)))) < 1e-4f && other == 0.0f;
        wrong += right ? 0 : 1;
        if (engine != nullptr)
            engine->Release();
    }
    return wrong;
}

TEST(EnginesSideBySide, EachThreadsEngineReachesItsOwnDevice)
{
    // Selected once before either thread starts and put back only after both joins, so the setting
    // doesn't change under a running round.
    OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
    TempDir dir;
    const std::string leftSound = dir.Write("left.wav", LevelWave(kOutputRate, 8192, 0));
    const std::string rightSound = dir.Write("right.wav", LevelWave(kOutputRate, 0, 4096));
    // Each thread adds its total once, when its rounds are over. The levels passed below are the
    // sample values over 32768: 8192 gives 0.25 and 4096 gives 0.125.
    std::atomic<int> wrong{0};
    std::thread a([&] { wrong += PlayRounds(leftSound, true, 0.25f); });
    std::thread b([&] { wrong += PlayRounds(rightSound, false, 0.125f); });
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << 2 * kRounds << " rounds";
    OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
}

TEST(EnginesSideBySide, AHostsOwnContextIsLeftAsItWas)
{
    OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    ASSERT_NE(device, nullptr);
    // A loopback device has no hardware to take a format from, so the context has to be given
    // channels, sample type and rate. The list is key and value pairs ended by 0.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, ALCint(kOutputRate), 0};
    ALCcontext* processContext = alcCreateContext(device, attributes);
    ALCcontext* threadContext = alcCreateContext(device, attributes);
    TempDir dir;
    const std::string path = dir.Write("a.wav", LevelWave(1000, 100, 100));
    for (ALCcontext* threads : {static_cast<ALCcontext*>(nullptr), threadContext}) {
        SCOPED_TRACE(threads == nullptr ? "no thread context" : "a thread context of the host's");
        ASSERT_TRUE(alcMakeContextCurrent(processContext));
        ASSERT_TRUE(alcSetThreadContext(threads));
        // alcGetCurrentContext falls back to the process context when the thread has none. An
        // engine that left the process context set as the thread's would pass the first check, so
        // the second asks for the thread's own.
        auto expectUntouched = [&](const char* after) {
            EXPECT_EQ(alcGetCurrentContext(), threads != nullptr ? threads : processContext) << after;
            EXPECT_EQ(alcGetThreadContext(), threads) << after;
        };
        IOrvane* engine = CreateOrvane();
        ASSERT_TRUE(engine->Initialize(nullptr));
        expectUntouched("Initialize");
        ASSERT_TRUE(engine->PlayEffectFile(path.c_str(), false));
        engine->IsBackgroundPlaying();
        expectUntouched("a play");
        engine->Release();
        expectUntouched("Release");
    }
    // A context must not be current when it is destroyed, and a device can't be closed while it
    // still has contexts, hence this order.
    alcSetThreadContext(nullptr);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(threadContext);
    alcDestroyContext(processContext);
    alcCloseDevice(device);
    OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
}

TEST_F(LoopbackEngine, AHandleThatIsNoModuleFindsNoResource)
{
    const Bytes image = LevelWave(100, 100, 100);
    HMODULE module = OrvaneCreateMemoryModule();
    ASSERT_TRUE(OrvaneAddModuleResource(module, "CLICK", "WAVE", image.data(), image.size()));
    OrvaneDestroyModule(module);  // nothing loaded from it: gone at once
    // Readable memory at an address that no module call returned.
    int notAModule[16] = {};
    // The first handle is stale and the second was never a module. Destroying comes last in the
    // loop, so for the stale handle it is a second destroy.
    for (HMODULE handle : {module, reinterpret_cast<HMODULE>(notAModule)}) {
        EXPECT_FALSE(m_engine->PlayEffectResource(handle, "CLICK", nullptr, false));
        EXPECT_FALSE(OrvaneAddModuleResource(handle, "X", "WAVE", image.data(), image.size()));
        OrvaneDestroyModule(handle);
    }
    // The refused plays must not leave a sound record behind in the engine.
    EXPECT_EQ(m_engine->m_sounds.GetSize(), 0);
}

}  // namespace
