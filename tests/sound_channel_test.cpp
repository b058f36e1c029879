// The channel against a scripted device: what it asks of the device, and in
// which order.
#include "engine/orvane.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using CallList = std::vector<std::string>;

// Records every call; results are set by the test.
struct CallLog {
    // Each entry is the call's name, with its key argument where a test needs it, such as
    // "SetVolume -600". Tests compare whole lists, so an extra or reordered call fails them as
    // surely as a lost one.
    std::vector<std::string> calls;
    int lostLocks = 0;        // Locks that report the memory lost before one succeeds
    bool createFails = false;
    bool duplicateFails = false;
    // Must not exceed the 64 bytes of memory, since Lock reports it as the size that may be
    // written there.
    DWORD lockBytes = 0;      // 0: the size asked for
    // One status answers for all buffers of the log, and Play and Stop leave it alone. With
    // DSBSTATUS_PLAYING set, each channel that has a buffer looks busy until the test changes it.
    DWORD status = 0;
    // Raised by the buffer's constructor and lowered by its Release, so a 0 at the end of a test
    // means that no buffer was leaked.
    int liveBuffers = 0;
    // All buffers of a log hand out this same block from Lock, so it shows what the latest fill
    // wrote, whichever buffer that went to.
    BYTE memory[64] = {};
    // Results of the buffer's calls, DS_OK unless a test makes them fail.
    HRESULT statusResult = DS_OK;
    HRESULT stopResult = DS_OK;
    HRESULT lockResult = DS_OK;
    HRESULT unlockResult = DS_OK;
    int buffersMade = 0;
    std::vector<int> released;  // buffers by the order they were made, from 1
};

// Stands in for a sound buffer without playing anything: each call is written to the log and
// answered with the result the test put there. Its lifetime is the caller's to end, through
// Release.
class CFakeBuffer : public IDirectSoundBuffer {
public:
    // The count is raised before it is read, so the first buffer gets id 1. Duplicates come
    // through here too and take the next number.
    CFakeBuffer(CallLog& log, DWORD size) : m_log(log), m_size(size), m_id(++log.buffersMade) { ++m_log.liveBuffers; }
    HRESULT GetCurrentPosition(LPDWORD, LPDWORD) override { return Log("GetCurrentPosition"), DSERR_UNSUPPORTED; }
    // The status is written even when the result is a failure, so a caller that ignores the result
    // would act on a status it was told not to have.
    HRESULT GetStatus(LPDWORD status) override { return Log("GetStatus"), *status = m_log.status, m_log.statusResult; }
    HRESULT Lock(DWORD, DWORD, LPVOID* audio1, LPDWORD bytes1, LPVOID*, LPDWORD, DWORD) override
    {
        Log("Lock");
        // Each loss uses up one count, whether or not Restore was called between. With lostLocks
        // at 1 the first Lock fails and the second succeeds; with 2 both fail. The call is logged
        // before this, so failed attempts show in the list.
        if (m_log.lostLocks > 0) {
            --m_log.lostLocks;
            return DSERR_BUFFERLOST;
        }
        if (FAILED(m_log.lockResult))
            return m_log.lockResult;
        *audio1 = m_log.memory;
        *bytes1 = m_log.lockBytes != 0 ? m_log.lockBytes : m_size;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override { return Log(flags ? "Play looping" : "Play once"), DS_OK; }
    HRESULT SetCurrentPosition(DWORD position) override { return Log("SetCurrentPosition " + std::to_string(position)), DS_OK; }
    HRESULT SetVolume(LONG volume) override { return Log("SetVolume " + std::to_string(volume)), DS_OK; }
    HRESULT Stop() override { return Log("Stop"), m_log.stopResult; }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return Log("Unlock"), m_log.unlockResult; }
    HRESULT Restore() override { return Log("Restore"), DS_OK; }
    DWORD Size() const { return m_size; }
    // There is no reference count: the first Release deletes the buffer, and its pointer is dead
    // from then on. The log is updated before the delete because m_log and m_id are members.
    ULONG Release() override
    {
        Log("Release");
        m_log.released.push_back(m_id);
        --m_log.liveBuffers;
        delete this;
        return 0;
    }

private:
    // Private, so that a buffer can end only through Release and the log's counts stay true.
    virtual ~CFakeBuffer() = default;
    // Returns DS_OK so that it can stand first in a comma expression, where the value after the
    // comma becomes the result of the call.
    HRESULT Log(const std::string& call)
    {
        m_log.calls.push_back(call);
        return DS_OK;
    }
    CallLog& m_log;
    DWORD m_size;
    int m_id;
};

class CFakeDevice : public IDirectSound {
public:
    explicit CFakeDevice(CallLog& log) : m_log(log) {}
    // The call is logged and the description copied before the scripted failure, so a test can
    // look at a refused request too. On failure *buffer is left as it was.
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN) override
    {
        m_log.calls.push_back("CreateSoundBuffer " + std::to_string(desc->dwBufferBytes));
        // A copy of the structure only: its lpwfxFormat still points at the caller's format, which
        // is why a test can compare it with the address of m_format.
        m_lastDesc = *desc;
        if (m_log.createFails)
            return DSERR_BADFORMAT;
        *buffer = new CFakeBuffer(m_log, desc->dwBufferBytes);
        return DS_OK;
    }
    // The cast holds because the buffers this device hands out are CFakeBuffers. The duplicate
    // takes over the original's size but no samples, as all fakes share the log's memory anyway.
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override
    {
        m_log.calls.push_back("DuplicateSoundBuffer");
        if (m_log.duplicateFails)
            return DSERR_UNSUPPORTED;
        *duplicate = new CFakeBuffer(m_log, static_cast<CFakeBuffer*>(original)->Size());
        return DS_OK;
    }
    // Not logged, so it does not appear in the expected lists.
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
    // Only logs. The device is a member of a fixture or a local of a test, so it must not delete
    // itself, and one device can outlast several engines that release it.
    ULONG Release() override
    {
        m_log.calls.push_back("device Release");
        return 0;
    }
    DSBUFFERDESC m_lastDesc = {};

private:
    CallLog& m_log;
};

// The channel is declared last and so is destroyed first, while the log and the device that its
// buffer refers to are still there.
class Channel : public ::testing::Test {
protected:
    // At most 16 bytes may be asked for, the length of m_pcm. Calling it again on a filled channel
    // is how the tests reach the replacement of a buffer.
    bool Create(DWORD size = 16) { return m_channel.Create(&m_device, &m_format, m_pcm, size); }
    // Takes the list and leaves the log empty, so that the next comparison sees only the calls
    // made since. A call to it with the result dropped discards the preparation.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(m_log.calls);
        return calls;
    }

    CallLog m_log;
    CFakeDevice m_device{m_log};
    WAVEFORMATEX m_format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    BYTE m_pcm[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CDSoundBuffer m_channel;
};

TEST_F(Channel, CreateDescribesAStaticBufferAndFillsItWhole)
{
    ASSERT_TRUE(Create());
    EXPECT_EQ(TakeCalls(), (CallList{"CreateSoundBuffer 16", "Lock", "Unlock"}));
    const DSBUFFERDESC& desc = m_device.m_lastDesc;
    EXPECT_EQ(desc.dwSize, sizeof(DSBUFFERDESC));
    EXPECT_EQ(desc.dwFlags, DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(desc.lpwfxFormat, &m_format);
    EXPECT_EQ(memcmp(m_log.memory, m_pcm, 16), 0);
}

TEST_F(Channel, ALostBufferIsRestoredOnce)
{
    m_log.lostLocks = 1;
    ASSERT_TRUE(Create());
    EXPECT_EQ(TakeCalls(), (CallList{"CreateSoundBuffer 16", "Lock", "Restore", "Lock", "Unlock"}));

    // The channel still holds the buffer of the first Create, which accounts for the Release at
    // the head of the list. The one at its end is the new buffer, given up after the second Lock
    // also reports a loss.
    m_log.lostLocks = 2;
    EXPECT_FALSE(Create());
    EXPECT_EQ(TakeCalls(), (CallList{"Release", "CreateSoundBuffer 16", "Lock", "Restore", "Lock", "Release"}));
    EXPECT_EQ(m_channel.m_buffer, nullptr);
    EXPECT_EQ(m_log.liveBuffers, 0);
}

// Unsigned 8-bit PCM is silent at 0x80: padding it with 0 would click on
// every pass of a loop.
TEST_F(Channel, FillNeverReadsPastThePcmAndPadsWithTheFormatsSilence)
{
    // The header fills bytes 0 to 17 and the subformat bytes 24 to 39; the six bytes between,
    // valid bits and channel mask, stay zero.
    BYTE extensible8[40] = {};
    const BYTE pcmSubformat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    WAVEFORMATEX header = {0xFFFE, 2, 8000, 16000, 2, 8, 22};
    memcpy(extensible8, &header, 18);
    memcpy(extensible8 + 24, pcmSubformat, 16);
    struct Case {
        const char* why;
        WAVEFORMATEX format;
        BYTE silence;
    } cases[] = {
        {"16-bit PCM", {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 0},
        {"8-bit PCM", {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0}, 0x80},
        {"8-bit extensible PCM", *reinterpret_cast<WAVEFORMATEX*>(extensible8), 0x80},
        {"8-bit mu-law", {7, 1, 8000, 8000, 1, 8, 0}, 0},
    };
    // The same channel serves all cases, so each Create also lets go of the buffer of the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A value that is neither PCM nor either silence, so bytes the fill did not reach can be
        // told from bytes it wrote.
        memset(m_log.memory, 0xEE, sizeof m_log.memory);
        m_log.lockBytes = 20;  // a device rounding the buffer up
        // The extensible case needs its subformat after the header.
        WAVEFORMATEX* format = c.format.wFormatTag == 0xFFFE ? reinterpret_cast<WAVEFORMATEX*>(extensible8)
                                                             : const_cast<WAVEFORMATEX*>(&c.format);
        // Only 15 of the 16 PCM bytes are offered. The last one is 16, which is neither 0 nor
        // 0x80, so reading one byte too far would show at index 15 in every case.
        ASSERT_TRUE(m_channel.Create(&m_device, format, m_pcm, 15));
        EXPECT_EQ(memcmp(m_log.memory, m_pcm, 15), 0);
        // The device gave 20 bytes for 15, which leaves bytes 15 to 19 to be padded.
        for (int i = 15; i < 20; ++i)
            EXPECT_EQ(m_log.memory[i], c.silence) << i;
        // The first byte beyond the locked 20 must be untouched.
        EXPECT_EQ(m_log.memory[20], 0xEE);
    }
}

TEST_F(Channel, AFailedCreateLeavesTheChannelEmpty)
{
    ASSERT_TRUE(Create());
    // The old buffer goes before the new one is asked for, so a refusal leaves neither: the
    // channel does not fall back to the sound it had.
    m_log.createFails = true;
    EXPECT_FALSE(Create());
    EXPECT_EQ(m_channel.m_buffer, nullptr);
    EXPECT_EQ(m_log.liveBuffers, 0);
}

TEST_F(Channel, CreateReleasesAPlayingBufferWithoutStoppingIt)
{
    ASSERT_TRUE(Create());
    m_channel.Play(false, -10);
    // The buffer would answer that it plays if it were asked; the expected list shows that Create
    // neither asks nor stops it.
    m_log.status = DSBSTATUS_PLAYING;
    TakeCalls();
    ASSERT_TRUE(Create());
    EXPECT_EQ(TakeCalls(), (CallList{"Release", "CreateSoundBuffer 16", "Lock", "Unlock"}));
}

TEST_F(Channel, PlayRewindsSetsTheVolumeAndStarts)
{
    EXPECT_FALSE(m_channel.Play(false, 0)) << "empty channel";
    ASSERT_TRUE(Create());
    TakeCalls();
    // Position and volume are set before the start, so that nothing is heard from the old place or
    // at the old level. The volume reaches the device unchanged.
    EXPECT_TRUE(m_channel.Play(true, -600));
    EXPECT_EQ(TakeCalls(), (CallList{"SetCurrentPosition 0", "SetVolume -600", "Play looping"}));
}

TEST_F(Channel, StopAsksTheDeviceOnlyWhenSomethingPlays)
{
    // Without a buffer there is nothing to stop, which counts as success.
    EXPECT_TRUE(m_channel.Stop());
    EXPECT_FALSE(m_channel.IsPlaying());
    ASSERT_TRUE(Create());
    TakeCalls();
    m_log.status = 0;
    EXPECT_TRUE(m_channel.Stop());
    EXPECT_EQ(TakeCalls(), (CallList{"GetStatus"})) << "an ended sound is not stopped";
    // The looping flag by itself, without the playing flag, is enough to count as playing.
    m_log.status = DSBSTATUS_LOOPING;
    EXPECT_TRUE(m_channel.IsPlaying());
    m_log.status = DSBSTATUS_PLAYING;
    TakeCalls();
    EXPECT_TRUE(m_channel.Stop());
    EXPECT_EQ(TakeCalls(), (CallList{"GetStatus", "Stop"}));
}

// Failures the device reports, and what the channel makes of them.
TEST_F(Channel, DeviceFailuresGiveTheirResults)
{
    ASSERT_TRUE(Create());
    TakeCalls();
    m_log.status = DSBSTATUS_PLAYING;
    // The fake still writes DSBSTATUS_PLAYING along with the failure, so the false from IsPlaying
    // comes from the result of the call and not from the status value.
    m_log.statusResult = DSERR_GENERIC;
    m_log.stopResult = DSERR_GENERIC;
    EXPECT_FALSE(m_channel.IsPlaying()) << "no status: not playing";
    EXPECT_TRUE(m_channel.Stop()) << "no status: stopped anyway, and true";
    EXPECT_EQ(TakeCalls(), (CallList{"GetStatus", "GetStatus", "Stop"}));
    // With the status readable again, the buffer is known to be playing, and now the failing Stop
    // does decide the result. Before, the same failure was passed over.
    m_log.statusResult = DS_OK;
    EXPECT_FALSE(m_channel.Stop()) << "the device refuses to stop a playing buffer";

    // A failure other than a lost buffer gets no Restore and no second Lock; the new buffer is
    // released at once.
    m_log.lockResult = DSERR_INVALIDPARAM;
    TakeCalls();
    EXPECT_FALSE(Create());
    EXPECT_EQ(TakeCalls(), (CallList{"Release", "CreateSoundBuffer 16", "Lock", "Release"})) << "no Restore";
    EXPECT_EQ(m_channel.m_buffer, nullptr);

    m_log.lockResult = DS_OK;
    // A failed Unlock counts as a failed fill. The channel was already empty here, so this list
    // has no leading Release, unlike the one above.
    m_log.unlockResult = DSERR_INVALIDPARAM;
    EXPECT_FALSE(Create());
    EXPECT_EQ(TakeCalls(), (CallList{"CreateSoundBuffer 16", "Lock", "Unlock", "Release"}));
    EXPECT_EQ(m_channel.m_buffer, nullptr);
    EXPECT_EQ(m_log.liveBuffers, 0);
}

// The engine on the scripted device: the order of what it asks.
class ScriptedEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted device is put straight into the engine without Initialize, so no real
        // device is opened and each call the engine makes of its device lands in the log.
        m_engine = static_cast<COrvane*>(CreateOrvane());
        m_engine->m_directSound = &m_device;
        const Bytes image = RiffBuilder().Fmt().Data(16).Build();
        m_path = m_dir.Write("a.wav", image);
    }
    // Runs while the device and the log still exist, which the engine's Release needs. A test that
    // ends the engine itself must set the pointer to null, or it would be released twice here.
    void TearDown() override
    {
        if (m_engine != nullptr)
            m_engine->Release();
    }
    CallList TakeCalls()
    {
        CallList calls;
        calls.swap(m_log.calls);
        return calls;
    }

    TempDir m_dir;
    std::string m_path;
    CallLog m_log;
    CFakeDevice m_device{m_log};
    COrvane* m_engine = nullptr;
};

TEST_F(ScriptedEngine, ChannelZeroIsStoppedBeforeItIsTakenOver)
{
    m_log.status = DSBSTATUS_PLAYING;
    // As each buffer reports that it plays, each play has to move on to the next channel, and
    // after the loop none is free.
    for (int i = 0; i < kEffectChannels; ++i)
        ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));
    TakeCalls();
    m_log.released.clear();
    ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));
    CallList calls = TakeCalls();
    CallList expected(kEffectChannels, "GetStatus");  // every channel is busy
    // Channel 0, found playing and not lost, is stopped and kept without
    // asking again; its own buffer holds the sound, and plays again from
    // its start.
    expected.insert(expected.end(), {"Stop", "SetCurrentPosition 0",
                                     "SetVolume " + std::to_string(m_engine->GetEffectVolume()), "Play once"});
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(m_log.released, std::vector<int>{}) << "no buffer made or let go";
}

TEST_F(ScriptedEngine, ABackgroundIsStoppedBeforeItIsReplaced)
{
    ASSERT_TRUE(m_engine->PlayBackgroundFile(m_path.c_str(), true));
    m_log.status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    TakeCalls();
    ASSERT_TRUE(m_engine->PlayBackgroundFile(m_path.c_str(), false));
    CallList calls = TakeCalls();
    // The first three calls settle the question: asked, stopped, then rewound. The background gets
    // the same file again, so its buffer is kept and no Release comes between.
    calls.resize(3);
    EXPECT_EQ(calls, (CallList{"GetStatus", "Stop", "SetCurrentPosition 0"}));
}

// A replay plays the channel's own buffer again when it holds the sound,
// and shares the samples of another channel's that holds it; what no
// channel holds is made and filled afresh.
TEST_F(ScriptedEngine, AReplayKeepsOrDuplicatesABufferThatHoldsTheSound)
{
    // Its buffer is as large as that of a.wav, 16 bytes, so a match by size alone would wrongly
    // reuse the first sound.
    const std::string other = m_dir.Write("b.wav", RiffBuilder().Fmt().Data(16, 7).Build());
    enum Kind { Effect, Background };
    // The plays in before run on a well-behaved device; status, lostLocks and duplicateFails apply
    // from the measured play on. With a single effect played before, just one buffer exists, so
    // both GetStatus calls of "the sound another channel holds" go to channel 0; the empty channel
    // 1 is not asked.
    struct Case {
        const char* why;
        std::vector<std::pair<Kind, const std::string*>> before;
        DWORD status;  // of every buffer, from the measured play on
        int lostLocks;
        bool duplicateFails;
        std::pair<Kind, const std::string*> play;
        CallList calls;
    } cases[] = {
        {"the sound the channel holds, its status just asked", {{Effect, &m_path}}, 0, 0, false,
         {Effect, &m_path}, {"GetStatus"}},
        {"the channel's own buffer, its memory lost, is refilled", {{Effect, &m_path}}, DSBSTATUS_BUFFERLOST, 1,
         false, {Effect, &m_path}, {"GetStatus", "GetStatus", "Lock", "Restore", "Lock", "Unlock"}},
        {"the sound another channel holds", {{Effect, &m_path}}, DSBSTATUS_PLAYING, 0, false, {Effect, &m_path},
         {"GetStatus", "GetStatus", "DuplicateSoundBuffer"}},
        {"a holder whose memory was lost is refilled first", {{Effect, &m_path}},
         DSBSTATUS_PLAYING | DSBSTATUS_BUFFERLOST, 1, false, {Effect, &m_path},
         {"GetStatus", "GetStatus", "Lock", "Restore", "Lock", "Unlock", "DuplicateSoundBuffer"}},
        {"no duplicate: a buffer of its own", {{Effect, &m_path}}, DSBSTATUS_PLAYING, 0, true, {Effect, &m_path},
         {"GetStatus", "GetStatus", "DuplicateSoundBuffer", "CreateSoundBuffer 16", "Lock", "Unlock"}},
        {"another sound", {{Effect, &m_path}}, 0, 0, false, {Effect, &other},
         {"GetStatus", "Release", "CreateSoundBuffer 16", "Lock", "Unlock"}},
        {"the background shares an effect's sound", {{Effect, &m_path}}, 0, 0, false, {Background, &m_path},
         {"GetStatus", "DuplicateSoundBuffer"}},
        {"a sound whose last buffer went", {{Background, &m_path}, {Background, &other}}, 0, 0, false,
         {Background, &m_path}, {"GetStatus", "Release", "CreateSoundBuffer 16", "Lock", "Unlock"}},
    };
    auto play = [&](const std::pair<Kind, const std::string*>& p) {
        return p.first == Effect ? m_engine->PlayEffectFile(p.second->c_str(), false)
                                 : m_engine->PlayBackgroundFile(p.second->c_str(), false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new engine for each case, so that no channel or sound is left from the last. The
        // script is reset before the preparing plays, which would otherwise meet the failures of
        // the previous case.
        m_engine->Release();
        m_engine = static_cast<COrvane*>(CreateOrvane());
        m_engine->m_directSound = &m_device;
        m_log.status = 0;
        m_log.lostLocks = 0;
        m_log.duplicateFails = false;
        for (const auto& p : c.before)
            ASSERT_TRUE(play(p));
        m_log.status = c.status;
        m_log.lostLocks = c.lostLocks;
        m_log.duplicateFails = c.duplicateFails;
        TakeCalls();
        ASSERT_TRUE(play(c.play));
        CallList calls = TakeCalls();
        // Rewinding, volume and start are dropped, leaving the calls that make, fill, share or
        // release buffers. A position of 0 from rfind means that the call begins with the word.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& call) { return call.rfind("Set", 0) == 0 || call.rfind("Play", 0) == 0; }),
                    calls.end());
        EXPECT_EQ(calls, c.calls);
    }
    m_log.status = 0;
}

TEST_F(ScriptedEngine, AChannelWithoutAStatusCountsAsFree)
{
    m_log.status = DSBSTATUS_PLAYING;
    // The buffer claims to play but GetStatus fails, so the claim does not count. Channel 0 is
    // taken again and, holding the sound already, keeps its buffer 1.
    m_log.statusResult = DSERR_GENERIC;
    ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));
    ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));
    EXPECT_EQ(m_log.buffersMade, 1) << "the second play took channel 0 again";
    EXPECT_EQ(m_engine->m_effectChannels[1].m_buffer, nullptr);
}

TEST_F(ScriptedEngine, ReleaseReleasesTheBackgroundFirst)
{
    m_log.status = DSBSTATUS_PLAYING;
    ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));      // buffer 1, channel 0
    ASSERT_TRUE(m_engine->PlayBackgroundFile(m_path.c_str(), false));  // buffer 2
    ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));      // buffer 3, channel 1
    m_engine->Release();
    m_engine = nullptr;
    // The background's buffer was made second yet goes first; the effects follow in channel order.
    // The playing status is what sent the third play to channel 1.
    EXPECT_EQ(m_log.released, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(m_log.calls.back(), "device Release");
}

// A host that deletes the engine instead of releasing it leaks nothing:
// the destructor frees what Release would have.
TEST_F(ScriptedEngine, DeletingTheEngineFreesWhatReleaseWould)
{
    m_log.status = DSBSTATUS_PLAYING;
    ASSERT_TRUE(m_engine->PlayEffectFile(m_path.c_str(), false));
    ASSERT_TRUE(m_engine->PlayBackgroundFile(m_path.c_str(), true));
    // Deleted through the interface, as a host would do it, so this depends on a virtual
    // destructor that reaches COrvane.
    delete static_cast<IOrvane*>(m_engine);
    m_engine = nullptr;
    EXPECT_EQ(m_log.released, (std::vector<int>{2, 1}));
    EXPECT_EQ(m_log.calls.back(), "device Release");
    EXPECT_EQ(m_log.liveBuffers, 0);
}

TEST(EngineRelease, ReleasesBuffersWithoutStoppingThemThenTheDevice)
{
    CallLog log;
    CFakeDevice device(log);
    IOrvane* host = CreateOrvane();
    auto* engine = static_cast<COrvane*>(host);
    engine->m_directSound = &device;
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    BYTE pcm[16] = {};
    engine->m_backgroundChannel.Create(&device, &format, pcm, 16);
    // Of the effect channels only this one gets a buffer, so the others show that empty channels
    // cause no calls on release.
    engine->m_effectChannels[4].Create(&device, &format, pcm, 16);
    // The test does not delete this entry; it is left to the engine from here on.
    engine->m_sounds.Add(new CDSoundData);
    log.status = DSBSTATUS_PLAYING;
    log.calls.clear();
    host->Release();
    EXPECT_EQ(log.calls, (CallList{"Release", "Release", "device Release"}));
    EXPECT_EQ(log.liveBuffers, 0);
}

}  // namespace
