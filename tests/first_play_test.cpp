// A long Ogg file's first play is heard at once: the load returns with its
// start decoded and the decode going on, and what the engine plays meanwhile
// is, sample for sample, what the whole sound plays.
#include "loading/decode_job.h"
#include "loading/ogg_job.h"
#include "loading/ogg_segments.h"
#include "platform/loopback_device.h"
#include "support/file_rewrites.h"
#include "support/loopback_engine.h"
#include "support/ogg_fixtures.h"
#include "support/ogg_forge.h"
#include "support/ogg_pages.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using GranuleEdit = std::function<int64_t(int64_t granule, size_t page, size_t pages)>;

// The segments a long stream's decode is parted in on this machine.
int Segments()
{
    return SegmentsFor(10 * 44100, 2);
}

struct CStreamCase {
    const char* what;
    const char* fixture;
    GranuleEdit edit;  // of each audio page's granule position
    int longer;        // its packets this many times over by LongerStream (0: as it is)
    bool forged;       // then rewritten by ForgedSeams for this machine's segments
    bool inSegments;   // its seams hold, so that its decode is the segments'
};

// A fixture edited as the case says, as a file.
std::string EditedFixture(TempDir& dir, const CStreamCase& c, const char* name)
{
    Bytes stream = ReadAll(Fixture(c.fixture));
    if (c.edit)
        EditGranules(stream, c.edit);
    if (c.longer > 0)
        stream = LongerStream(stream, c.longer);
    if (c.forged)
        stream = ForgedSeams(stream, Segments());
    return dir.Write(name, stream);
}

// Clean streams, whose segments meet, and streams whose decode goes to the
// linear decode after it began: a hole, seams that do not meet, a claimed
// end before the real one, audio that repeats across every seam with false
// claims before the first. Files longer than a start and a last page are
// begun from those alone.
const CStreamCase kStreams[] = {
    {"clean stereo", "long10s.ogg", nullptr, 0, false, true},
    {"clean mono at 22050 Hz", "mono6s.ogg", nullptr, 0, false, true},
    {"shorter than the ring", "stereo1.2s.ogg", nullptr, 0, false, true},
    {"clean stereo, 40 s", "long10s.ogg", nullptr, 4, false, true},
    {"a missing page", "damaged.ogg", nullptr, 0, false, false},
    {"+100,000 in the second half", "long10s.ogg",
     [](int64_t g, size_t, size_t) { return g > 220500 ? g + 100000 : g; }, 0, false, false},
    {"the last at 400,000", "long10s.ogg",
     [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 400000 : g; }, 0, false, false},
    {"40 s repeating across its seams, 4096 frames claimed too many before the first", "long10s.ogg", nullptr, 4,
     true, false},
};

TEST(FirstPlayLoad, BeginsWithFinalBytesAndEndsAsTheWholeLoad)
{
    TempDir dir;
    for (const CStreamCase& c : kStreams) {
        SCOPED_TRACE(c.what);
        const std::string path = EditedFixture(dir, c, "sound.ogg");
        CDSoundData whole;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &whole));
        const int64_t proven = ProvenSegments();
        CDSoundData begun;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &begun, true));
        ASSERT_NE(begun.m_job, nullptr) << "returned before the decode ended";
        ASSERT_EQ(memcmp(begun.m_format, whole.m_format, 18), 0);
        // Whatever is said to be decoded is already the sound's own bytes.
        for (DWORD ready = 0, seen = 0; !DecodeDone(&begun); seen = ready) {
            ready = DecodedBytes(&begun);
            ASSERT_GE(ready, seen);
            ASSERT_LE(ready, whole.m_pcmSize);
            ASSERT_EQ(memcmp(begun.m_pcm, whole.m_pcm, ready), 0) << ready;
        }
        FinishDecode(&begun);
        EXPECT_EQ(begun.m_job, nullptr);
        // The first segment read on from where the load's decoder stood.
        EXPECT_EQ(ProvenSegments() - proven, c.inSegments && Segments() > 1 ? Segments() : 0);
        ASSERT_EQ(begun.m_pcmSize, whole.m_pcmSize);
        EXPECT_EQ(memcmp(begun.m_pcm, whole.m_pcm, whole.m_pcmSize), 0);
    }
    // A short sound is decoded whole at once, as before.
    CDSoundData effect;
    ASSERT_TRUE(LoadSoundFile(Fixture("mono22050.ogg").c_str(), &effect, true));
    EXPECT_EQ(effect.m_job, nullptr);
}

// The file may go, or another take its name, as soon as the load returns:
// the decode that goes on reads the bytes the load read.
TEST(FirstPlayLoad, TheFileMayGoOrBeReplacedOnceTheLoadReturns)
{
    TempDir dir;
    for (const char* fixture : {"long10s.ogg", "damaged.ogg"}) {
        for (bool removed : {true, false}) {
            SCOPED_TRACE(std::string(fixture) + (removed ? ", removed" : ", replaced"));
            const std::string path = dir.Write("sound.ogg", ReadAll(Fixture(fixture)));
            const std::string other = dir.Write("other.ogg", ReadAll(Fixture("mono6s.ogg")));
            CDSoundData whole;
            ASSERT_TRUE(LoadSoundFile(path.c_str(), &whole));
            CDSoundData begun;
            ASSERT_TRUE(LoadSoundFile(path.c_str(), &begun, true));
            ASSERT_NE(begun.m_job, nullptr);
            ASSERT_EQ(removed ? remove(path.c_str()) : rename(other.c_str(), path.c_str()), 0);
            FinishDecode(&begun);
            ASSERT_EQ(begun.m_pcmSize, whole.m_pcmSize);
            EXPECT_EQ(memcmp(begun.m_pcm, whole.m_pcm, whole.m_pcmSize), 0);
        }
    }
}

// A file written over in place or cut after the load returned, before the
// decode that goes on read it, is no longer the file whose start was heard:
// the sound is that start, never one file's start and another's rest.
TEST(FirstPlayLoad, AFileWrittenOverOrCutOnceTheLoadReturnsIsNotSpliced)
{
    const Bytes clean = ReadAll(Fixture("long10s.ogg"));
    // Read whole before the play, and begun from its start and last page.
    for (const Bytes& sound : {clean, LongerStream(clean, 4)}) {
        const std::vector<CRewrite> cases = RewritesOf(sound);
        TempDir dir;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(sound.size()) + " bytes");
            const std::string path = dir.Write("sound.ogg", sound);
            CDSoundData whole;
            ASSERT_TRUE(LoadSoundFile(path.c_str(), &whole));
            g_rewritten = c.becomes;
            g_beforeDecodeReads = WriteOverAsRewritten;
            CDSoundData begun;
            ASSERT_TRUE(LoadSoundFile(path.c_str(), &begun, true));
            ASSERT_NE(begun.m_job, nullptr);
            FinishDecode(&begun);
            g_beforeDecodeReads = nullptr;
            ASSERT_GT(begun.m_pcmSize, 0u);
            ASSERT_LT(begun.m_pcmSize, whole.m_pcmSize);
            EXPECT_EQ(memcmp(begun.m_pcm, whole.m_pcm, begun.m_pcmSize), 0);
        }
    }
}

int64_t g_readBeforeTheDecode = 0;

void NoteBytesRead(const char*)
{
    g_readBeforeTheDecode = OggFileBytesRead();
}

// Before the first play returns, a long file is read no further than its
// start, for its headers and its lead, and its last page: as many bytes for
// 20 s as for 80 s. The decode that goes on reads the rest, finds where a
// file joined after it with the same serial number begins, and ends with
// the whole load's sound.
TEST(FirstPlayLoad, ReadsAsManyBytesBeforeItReturnsWhateverTheFilesLength)
{
    const Bytes clean = ReadAll(Fixture("long10s.ogg"));
    uint32_t serial = 0;
    OggPackets(clean, &serial);
    Bytes joined = LongerStream(clean, 4);
    const Bytes other = LongerStream(ReadAll(Fixture("loop1024.ogg")), 1, serial);
    joined.insert(joined.end(), other.begin(), other.end());
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"20 s", LongerStream(clean, 2)},
        {"80 s", LongerStream(clean, 8)},
        {"40 s, then 10 s of another file with its serial number", joined},
    };
    TempDir dir;
    std::vector<int64_t> reads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.stream.size(), 64u << 10);
        const std::string path = dir.Write("sound.ogg", c.stream);
        CDSoundData whole;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &whole));
        g_beforeDecodeReads = NoteBytesRead;
        const int64_t before = OggFileBytesRead();
        CDSoundData begun;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &begun, true));
        ASSERT_NE(begun.m_job, nullptr);
        FinishDecode(&begun);
        g_beforeDecodeReads = nullptr;
        reads.push_back(g_readBeforeTheDecode - before);
        EXPECT_LE(reads.back(), 48 << 10);
        ASSERT_EQ(begun.m_pcmSize, whole.m_pcmSize);
        EXPECT_EQ(memcmp(begun.m_pcm, whole.m_pcm, whole.m_pcmSize), 0);
    }
    EXPECT_EQ(reads[0], reads[1]);
    EXPECT_EQ(reads[0], reads[2]);
}

// A record destroyed while its decode goes on waits for it: nothing leaks,
// nothing writes freed memory (the sanitizers watch both).
TEST(FirstPlayLoad, ARecordDestroyedAtOnceWaitsForItsDecode)
{
    for (int i = 0; i < 20; ++i) {
        CDSoundData begun;
        ASSERT_TRUE(LoadSoundFile(Fixture("long10s.ogg").c_str(), &begun, true));
    }
}

enum class Call { Background, BackgroundLoop, Effect, EffectLoop, BackgroundVolume, StopBackground, StopEffects };

struct Step {
    DWORD frames;  // rendered before the call
    Call call;
    int volume;
};

// The calls of a game on its long sound: the first play and a second one
// while the decode goes on, volumes, a restart, a loop past the end, a
// channel taken over, stops.
const Step kSteps[] = {
    {0, Call::Background, 0},
    {4410, Call::Effect, 0},
    {30000, Call::BackgroundVolume, -600},
    {44100, Call::EffectLoop, 0},
    {20000, Call::Background, 0},
    {90000, Call::StopEffects, 0},
    {10000, Call::BackgroundLoop, 0},
    {12 * 44100, Call::Effect, 0},
    {44100, Call::StopBackground, 0},
    {22050, Call::Background, 0},
    {11 * 44100, Call::StopEffects, 0},
};

void Make(COrvane* engine, const std::string& path, const Step& step)
{
    switch (step.call) {
    case Call::Background: EXPECT_TRUE(engine->PlayBackgroundFile(path.c_str(), false)); break;
    case Call::BackgroundLoop: EXPECT_TRUE(engine->PlayBackgroundFile(path.c_str(), true)); break;
    case Call::Effect: EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), false)); break;
    case Call::EffectLoop: EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), true)); break;
    case Call::BackgroundVolume: engine->SetBackgroundVolume(step.volume); break;
    case Call::StopBackground: engine->StopBackground(); break;
    case Call::StopEffects: engine->StopAllEffects(); break;
    }
}

// An engine that holds the whole sound at path before any play: loaded by a
// play that is stopped at once, its decode then waited for.
COrvane* WholeSoundEngine(const std::string& path)
{
    auto* whole = static_cast<COrvane*>(CreateOrvane());
    EXPECT_TRUE(whole->Initialize(TestWindow()));
    EXPECT_TRUE(whole->PlayEffectFile(path.c_str(), false));
    whole->StopAllEffects();
    EXPECT_EQ(whole->m_sounds.GetSize(), 1);
    if (whole->m_sounds.GetSize() == 1)
        FinishDecode(whole->m_sounds.GetAt(0));
    return whole;
}

// The samples that differ between two renders, and where the first is.
void ExpectSameRender(const std::vector<float>& got, const std::vector<float>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    size_t differing = 0;
    size_t first = expected.size();
    for (size_t i = 0; i < expected.size(); ++i) {
        if (got[i] != expected[i] && differing++ == 0)
            first = i;
    }
    EXPECT_EQ(differing, 0u) << "of " << expected.size() << " samples, the first at frame " << first / 2;
}

// With rings on buffers that hand out OpenAL's storage, and without them
// where the device makes none (the play then waits for the decode).
class FirstPlay : public MapBufferEngine {
protected:
    // Renders the steps on engine, recording what IsBackgroundPlaying says
    // after each.
    std::vector<float> RenderSteps(COrvane* engine, const std::string& path, std::vector<bool>& playing)
    {
        std::vector<float> mix;
        for (const Step& step : kSteps) {
            std::vector<float> block(size_t(step.frames) * 2);
            EXPECT_TRUE(OrvaneRenderEngine(engine, block.data(), step.frames));
            mix.insert(mix.end(), block.begin(), block.end());
            playing.push_back(engine->IsBackgroundPlaying());
            Make(engine, path, step);
            if (&step == &kSteps[0])
                m_firstPlayStreams = engine->m_backgroundChannel.m_stream != nullptr;
        }
        std::vector<float> tail(44100 * 2);
        EXPECT_TRUE(OrvaneRenderEngine(engine, tail.data(), 44100));
        mix.insert(mix.end(), tail.begin(), tail.end());
        return mix;
    }

    bool m_firstPlayStreams = false;  // the first step played from a ring
};

TEST_P(FirstPlay, RendersWhatTheWholeSoundRenders)
{
    for (const CStreamCase& c : kStreams) {
        SCOPED_TRACE(c.what);
        const std::string path = EditedFixture(m_dir, c, "sound.ogg");
        std::vector<bool> streamedPlaying;
        const std::vector<float> streamed = RenderSteps(m_engine, path, streamedPlaying);
        EXPECT_EQ(m_firstPlayStreams, GetParam()) << "a ring where the device makes one";

        // The same calls on an engine that holds the whole sound before
        // they begin.
        COrvane* whole = WholeSoundEngine(path);
        std::vector<bool> wholePlaying;
        const std::vector<float> expected = RenderSteps(whole, path, wholePlaying);
        EXPECT_FALSE(m_firstPlayStreams);
        whole->Release();

        EXPECT_EQ(streamedPlaying, wholePlaying);
        ExpectSameRender(streamed, expected);

        // A fresh engine for the next sound, whose key is the same.
        m_engine->Release();
        m_engine = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(m_engine->Initialize(TestWindow()));
    }
}

INSTANTIATE_TEST_SUITE_P(MappedAndUploaded, FirstPlay, ::testing::Bool());

// The process kept from running (a debugger, a stopped or suspended
// process) while the device plays on: the ring is not fed for longer than
// it lasts. It plays what was written for it, then silence, never a lap it
// played before, and once fed again it is where a whole buffer of the sound
// is, as if the ring had been fed all along.
TEST_F(LoopbackEngine, ARingNotFedForLongerThanItLastsStaysInStepWithTheWholeSound)
{
    const std::string path = Fixture("long10s.ogg");
    struct Case {
        const char* why;
        DWORD stall;  // frames rendered without feeding
        bool loop;
    } cases[] = {
        {"past what was written, within the ring", 44100 * 17 / 10, false},
        {"more than the ring", 44100 * 5 / 2, false},
        {"two rings and more, looping", 44100 * 9 / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto render = [&](COrvane* engine, bool ring) {
            std::vector<float> mix;
            auto add = [&](DWORD frames, bool fed) {
                std::vector<float> block(size_t(frames) * 2);
                if (fed) {
                    EXPECT_TRUE(OrvaneRenderEngine(engine, block.data(), frames));
                } else {
                    // The ring's thread is kept from running too.
                    CFeedHold hold(engine->m_feedLock);
                    EXPECT_TRUE(OrvaneRenderLoopback(engine->m_directSound, block.data(), frames));
                }
                mix.insert(mix.end(), block.begin(), block.end());
            };
            EXPECT_TRUE(engine->PlayBackgroundFile(path.c_str(), c.loop));
            EXPECT_EQ(engine->m_backgroundChannel.m_stream != nullptr, ring);
            add(30000, true);
            add(c.stall, false);
            add(3 * 44100, true);
            EXPECT_TRUE(engine->IsBackgroundPlaying());
            return mix;
        };
        const std::vector<float> streamed = render(m_engine, true);
        auto* whole = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(whole->Initialize(TestWindow()));
        ASSERT_TRUE(whole->PlayEffectFile(path.c_str(), false));
        whole->StopAllEffects();
        FinishDecode(whole->m_sounds.GetAt(0));
        const std::vector<float> expected = render(whole, false);
        whole->Release();

        ASSERT_EQ(streamed.size(), expected.size());
        // While it was not fed: the sound as far as it was written, then
        // silence to the end of the stall.
        const size_t stallBegins = 30000 * 2, stallEnds = stallBegins + size_t(c.stall) * 2;
        size_t heard = stallBegins;
        while (heard < stallEnds && streamed[heard] == expected[heard])
            ++heard;
        EXPECT_GT(heard - stallBegins, size_t(44100) * 2) << "more than a second was written ahead";
        size_t silent = heard;
        while (silent < stallEnds && streamed[silent] == 0.0f)
            ++silent;
        EXPECT_EQ(silent, stallEnds) << "heard at frame " << silent / 2 << " what the ring held before";
        // Fed again, it fades in over one mixed block, then is the sound
        // itself.
        const size_t fadeEnds = stallEnds + size_t(kSettleFrames) * 2;
        for (size_t i = stallEnds; i < fadeEnds; ++i)
            ASSERT_LE(fabsf(streamed[i]), fabsf(expected[i]) + 1e-6f) << "frame " << i / 2;
        for (size_t i = 0; i < streamed.size(); ++i) {
            if (i == stallBegins)
                i = fadeEnds;
            ASSERT_EQ(streamed[i], expected[i]) << "frame " << i / 2;
        }
        m_engine->Release();
        m_engine = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(m_engine->Initialize(TestWindow()));
    }
}

// While set, a decode that goes on waits before it decodes anything.
std::atomic<bool> g_leadHeld{false};

void HoldLead(const char*)
{
    while (g_leadHeld.load())
        Sleep(1);
}

// Calls made while a first play's start is not yet decoded, its ring waiting
// stopped at its first byte: the engine answers them, and then plays, as on
// a whole sound. A stop keeps the ring from ever starting; a replay, a
// volume or a second channel take effect from the sound's first sample.
TEST_F(LoopbackEngine, CallsBeforeAFirstPlaysStartIsDecodedActAsOnTheWholeSound)
{
    const std::vector<std::vector<Step>> cases = {
        {{0, Call::Background, 0}, {0, Call::StopBackground, 0}},
        {{0, Call::BackgroundLoop, 0}, {0, Call::BackgroundVolume, -600}, {0, Call::Background, 0}},
        {{0, Call::Effect, 0}, {0, Call::EffectLoop, 0}, {0, Call::StopEffects, 0}, {0, Call::Effect, 0}},
    };
    // Long enough to be begun from its start and last page alone.
    const CStreamCase& forty = kStreams[3];
    ASSERT_EQ(forty.longer, 4);
    const std::string path = EditedFixture(m_dir, forty, "sound.ogg");
    // Set while no decode runs, and let go once each engine's has ended.
    g_beforeDecodeReads = HoldLead;
    for (const std::vector<Step>& calls : cases) {
        SCOPED_TRACE(int(&calls - cases.data()));
        std::vector<bool> playing[2];
        std::vector<float> mix[2];
        for (int streamed = 1; streamed >= 0; --streamed) {
            COrvane* engine = streamed ? m_engine : WholeSoundEngine(path);
            g_leadHeld = streamed == 1;
            bool waited = false;
            for (const Step& step : calls) {
                Make(engine, path, step);
                waited = waited || engine->m_backgroundChannel.m_waiting;
                for (const CDSoundBuffer& channel : engine->m_effectChannels)
                    waited = waited || channel.m_waiting;
                playing[streamed].push_back(engine->IsBackgroundPlaying());
            }
            EXPECT_EQ(waited, streamed == 1);
            g_leadHeld = false;
            for (int block = 0; block < 4; ++block) {
                std::vector<float> out(22050 * 2);
                EXPECT_TRUE(OrvaneRenderEngine(engine, out.data(), 22050));
                mix[streamed].insert(mix[streamed].end(), out.begin(), out.end());
                playing[streamed].push_back(engine->IsBackgroundPlaying());
            }
            engine->Release();
        }
        EXPECT_EQ(playing[1], playing[0]);
        ExpectSameRender(mix[1], mix[0]);
        m_engine = static_cast<COrvane*>(CreateOrvane());
        EXPECT_TRUE(m_engine->Initialize(TestWindow()));
    }
    g_beforeDecodeReads = nullptr;
}

// The real-time test plays on OpenAL Soft's null driver, which needs no sound
// card; it is chosen before the process opens its first device, unless the
// environment names a driver already.
const bool g_nullDriver = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

// Released while its decode goes on and its ring plays: the engine waits
// for the decode and leaves no thread behind.
TEST_F(LoopbackEngine, ReleasedWhileItsFirstPlayDecodesLeavesNothingBehind)
{
    const int before = CountThreads();
    for (int i = 0; i < 10; ++i) {
        auto* engine = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(engine->Initialize(TestWindow()));
        ASSERT_TRUE(engine->PlayBackgroundFile(Fixture("long10s.ogg").c_str(), i % 2 == 0));
        ASSERT_TRUE(engine->PlayEffectFile(Fixture("long10s.ogg").c_str(), false));
        std::vector<float> out(441 * 2);
        if (i >= 5) {
            ASSERT_TRUE(OrvaneRenderEngine(engine, out.data(), 441));
        }
        engine->Release();
    }
    EXPECT_EQ(CountThreads(), before);
}

// In real time, on OpenAL Soft's null driver: the ring's thread feeds while
// the host plays, stops, asks and replays, and goes when no ring plays.
TEST(FirstPlayInRealTime, TheRingsThreadFeedsBesideTheHostAndGoes)
{
    ASSERT_TRUE(g_nullDriver);
    // A thread sanitizer starts a thread of its own with the process's second.
    std::thread([] {}).join();
    const int before = CountThreads();
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    ASSERT_TRUE(engine->Initialize(nullptr));
    const int withDevice = CountThreads();
    const std::string path = Fixture("long10s.ogg");
    ASSERT_TRUE(engine->PlayBackgroundFile(path.c_str(), true));
    ASSERT_NE(engine->m_backgroundChannel.m_stream, nullptr);
    for (int i = 0; i < 30; ++i) {
        Sleep(10);
        EXPECT_TRUE(engine->IsBackgroundPlaying()) << i;
        if (i % 10 == 5) {
            EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), false));
        }
        engine->SetBackgroundVolume(-100 * i);
    }
    engine->StopAllEffects();
    engine->StopBackground();
    EXPECT_FALSE(engine->IsBackgroundPlaying());
    // With no ring playing the thread ends by itself.
    for (int i = 0; i < 200 && CountThreads() > withDevice; ++i)
        Sleep(10);
    EXPECT_EQ(CountThreads(), withDevice);
    ASSERT_TRUE(engine->PlayBackgroundFile(path.c_str(), false));
    Sleep(50);
    EXPECT_TRUE(engine->IsBackgroundPlaying());
    engine->Release();
    EXPECT_EQ(CountThreads(), before);
}

// In real time: a second long first play after the ring's thread has ended
// by itself, with the first ring's end, is fed as the first was. Once the
// sound has played to its end the ring still holds its last 0.4 s, which
// only a thread that fed it to its end can have written.
TEST(FirstPlayInRealTime, ASecondFirstPlayAfterTheThreadEndedIsFedToItsEnd)
{
    ASSERT_TRUE(g_nullDriver);
    TempDir dir;
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    ASSERT_TRUE(engine->Initialize(nullptr));
    const int withDevice = CountThreads();
    const Bytes sound = ReadAll(Fixture("stereo1.2s.ogg"));
    for (const char* name : {"first.ogg", "second.ogg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(engine->PlayBackgroundFile(dir.Write(name, sound).c_str(), false));
        ASSERT_NE(engine->m_backgroundChannel.m_stream, nullptr) << "played from a ring";
        // Played to its end within a generous wait, then the thread goes.
        for (int i = 0; i < 1000 && engine->IsBackgroundPlaying(); ++i)
            Sleep(10);
        ASSERT_FALSE(engine->IsBackgroundPlaying());
        for (int i = 0; i < 500 && CountThreads() > withDevice; ++i)
            Sleep(10);
        ASSERT_EQ(CountThreads(), withDevice);

        CDSoundData* record = engine->m_sounds.GetAt(engine->m_sounds.GetSize() - 1);
        FinishDecode(record);
        void* ring = nullptr;
        DWORD ringBytes = 0;
        IDirectSoundBuffer* buffer = engine->m_backgroundChannel.m_buffer;
        ASSERT_EQ(buffer->Lock(0, 0, &ring, &ringBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_GE(ringBytes, record->m_pcmSize);
        // Written when the cursor was at least 1.1 s before it, and not
        // written over: the feed ended with the sound.
        const DWORD tail = 44100 * 4 * 4 / 10;
        ASSERT_GT(record->m_pcmSize, tail);
        const DWORD from = record->m_pcmSize - tail;
        EXPECT_EQ(memcmp(static_cast<BYTE*>(ring) + from, record->m_pcm + from, tail), 0);
        buffer->Unlock(ring, ringBytes, nullptr, 0);
    }
    engine->Release();
}

}  // namespace
