// Long Ogg sounds held compressed and decoded as they play, with the bound
// lowered so that short fixtures are held: each play's decoder gives the
// bytes of the whole decode, and an engine renders, sample for sample and
// answer for answer, what it renders with the sound decoded whole.
#include "loading/decode_job.h"
#include "loading/held_sound.h"
#include "loading/ogg_job.h"
#include "loading/ogg_routes.h"
#include "support/file_rewrites.h"
#include "support/loopback_engine.h"
#include "support/ogg_fixtures.h"
#include "support/ogg_forge.h"
#include "support/ogg_pages.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Lowers the bound for a scope.
class CHeldBound {
public:
    explicit CHeldBound(int64_t bytes) { SetHeldBound(bytes); }
    ~CHeldBound() { SetHeldBound(0); }
    CHeldBound(const CHeldBound&) = delete;
    CHeldBound& operator=(const CHeldBound&) = delete;
};

// Reads the held sound to its end with one decoder, in pieces of the frame
// counts given in turn.
Bytes ReadHeld(const CDSoundData& record, std::initializer_list<int64_t> pieces)
{
    CHeldDecoder decoder(*record.m_held);
    EXPECT_TRUE(decoder.Rewind());
    Bytes pcm;
    for (size_t i = 0;; ++i) {
        const int64_t piece = *(pieces.begin() + i % pieces.size()) * record.m_format->nBlockAlign;
        const size_t at = pcm.size();
        pcm.resize(at + size_t(piece));
        const int64_t got = decoder.Read(pcm.data() + at, piece);
        pcm.resize(at + size_t(got));
        if (got < piece) {
            BYTE after[16];
            EXPECT_EQ(decoder.Read(after, sizeof after), 0) << "gives nothing more once ended";
            return pcm;
        }
    }
}

// Streams that test each rule of the whole decode: a hole, a link of
// another format, a link reusing a serial number, two links of one format,
// claims the decode cannot trust (false, or far beyond the compressed
// size), a file cut in its audio; and streams that give nothing.
const char* const kStreams[] = {
    "long10s.ogg",        "mono6s.ogg",      "damaged.ogg",      "chained.ogg",       "same-serial.ogg",
    "chained-stereo.ogg", "false-total.ogg", "silence10s.ogg",   "cut-in-audio.ogg",  "empty.ogg",
    "cut-in-headers.ogg", "stereo1.2s.ogg",  "surround51.ogg",
};

TEST(HeldSound, DecodesWhatTheWholeLoadDecodesOnFileAndMemory)
{
    for (const char* name : kStreams) {
        SCOPED_TRACE(name);
        const std::string path = Fixture(name);
        const Bytes bytes = ReadAll(path);
        CDSoundData whole;
        const bool loads = LoadSoundFile(path.c_str(), &whole);
        ASSERT_EQ(whole.m_held, nullptr);
        const CHeldBound bound(1);
        CDSoundData file;
        CDSoundData memory;
        ASSERT_EQ(LoadSoundFile(path.c_str(), &file, true), loads);
        ASSERT_EQ(DecodeOggMemory(bytes.data(), DWORD(bytes.size()), 0, &memory), loads);
        if (!loads) {
            EXPECT_EQ(file.m_block, nullptr);
            continue;
        }
        for (const CDSoundData* held : {&file, &memory}) {
            ASSERT_NE(held->m_held, nullptr);
            EXPECT_EQ(held->m_job, nullptr);
            EXPECT_EQ(held->m_pcmSize, 0u);
            EXPECT_EQ(memcmp(held->m_format, whole.m_format, kDecodedHeaderBytes), 0);
            // The compressed bytes only, and only those a decoder is shown.
            EXPECT_LE(held->m_held->m_size, bytes.size());
            EXPECT_EQ(memcmp(held->m_held->m_bytes.get(), bytes.data(), held->m_held->m_size), 0);
            EXPECT_GE(HeldCapacity(held), int64_t(whole.m_pcmSize));
            const Bytes expected(whole.m_pcm, whole.m_pcm + whole.m_pcmSize);
            EXPECT_EQ(ReadHeld(*held, {1 << 20}), expected);
            EXPECT_EQ(ReadHeld(*held, {3, 1025, 16384, 1}), expected) << "in odd pieces";
        }
    }
}

// Granules that undercount do not cut a held sound short either: it plays
// to the stream's end, as the whole load holds it.
TEST(HeldSound, DecodesPastAClaimThatUndercountsAsTheWholeLoad)
{
    Bytes stream = ReadAll(Fixture("long10s.ogg"));
    EditGranules(stream, [](int64_t g, size_t, size_t) { return g > 220500 ? g - 50000 : g; });
    CDSoundData whole;
    ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 0, &whole));
    const CHeldBound bound(1);
    CDSoundData held;
    ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 0, &held));
    ASSERT_NE(held.m_held, nullptr);
    ASSERT_GT(int64_t(whole.m_pcmSize), HeldCapacity(&held)) << "a tail past the claim";
    const Bytes expected(whole.m_pcm, whole.m_pcm + whole.m_pcmSize);
    EXPECT_EQ(ReadHeld(held, {1 << 20}), expected);
    // Decoded whole for a device that makes no ring, it grows past the claim too.
    ASSERT_TRUE(DecodeHeldWhole(&held));
    EXPECT_EQ(Bytes(held.m_pcm, held.m_pcm + held.m_pcmSize), expected);
}

// A long file whose first play would begin from its start and last page is
// held too when above the bound, never given the block of its whole decode.
TEST(HeldSound, ALongFileAboveTheBoundIsHeldOnTheFirstPlaysRoute)
{
    const Bytes stream = LongerStream(ReadAll(Fixture("long10s.ogg")), 4);
    ASSERT_GT(stream.size(), 64u << 10) << "long enough for the route that reads its start and last page";
    TempDir dir;
    const std::string path = dir.Write("sound.ogg", stream);
    CDSoundData whole;
    ASSERT_TRUE(LoadSoundFile(path.c_str(), &whole));
    const CHeldBound bound(1);
    CDSoundData held;
    ASSERT_TRUE(LoadSoundFile(path.c_str(), &held, true));
    ASSERT_NE(held.m_held, nullptr);
    EXPECT_EQ(held.m_job, nullptr);
    EXPECT_EQ(ReadHeld(held, {1 << 20}), Bytes(whole.m_pcm, whole.m_pcm + whole.m_pcmSize));
}

// The thread that reads a held file's rest is held until let go, so that
// decoders meet bytes that are not read yet; g_readsBefore notes what the
// load had read of files by then.
std::atomic<bool> g_readHeld{false};
int64_t g_readsBefore = 0;

void HoldRead(const char*)
{
    g_readsBefore = OggFileBytesRead();
    while (g_readHeld.load())
        Sleep(1);
}

// Lets the read go after a while, from a thread of its own.
std::thread LetReadGoSoon()
{
    return std::thread([] {
        Sleep(20);
        g_readHeld = false;
    });
}

// Long files whose first play reads their start and last page alone: one
// link; two links, then one reusing the first's serial number; a file joined
// after itself; and damaged ones that a decoder which is not seekable reads
// otherwise than the seekable one: another stream's first page inside the
// link, which goes on after it; a second link whose setup is lost, then one
// reusing the first's serial number. The load returns having read no more
// of them than that, a decoder waits for the bytes still being read, and
// the first play gives what every later play gives, and, where it loads,
// what the whole load holds.
TEST(HeldSound, AFileHeldFromItsStartIsReadOnAsItsFirstPlayDecodes)
{
    const Bytes clean = ReadAll(Fixture("long10s.ogg"));
    const Bytes longer = LongerStream(clean, 4);
    const Bytes other = LongerStream(clean, 1, 0x5e1f);
    auto joined = [](std::initializer_list<const Bytes*> parts) {
        Bytes stream;
        for (const Bytes* part : parts)
            stream.insert(stream.end(), part->begin(), part->end());
        return stream;
    };
    const std::vector<COggPage> pages = OggPages(longer);
    const std::vector<COggPage> otherPages = OggPages(other);
    Bytes foreignPage = longer;
    const size_t middle = pages[pages.size() / 2].m_at;
    foreignPage.insert(foreignPage.begin() + long(middle), other.begin(), other.begin() + long(otherPages[0].m_size));
    Bytes lostSetup = other;
    lostSetup[otherPages[1].m_at + otherPages[1].m_size / 2] ^= 0x5A;  // its checksum no longer holds
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"one link", longer},
        {"a second link, then one reusing the first's serial", joined({&longer, &other, &longer})},
        {"joined after itself", joined({&longer, &longer})},
        {"another stream's first page inside the link", foreignPage},
        {"a second link's setup lost, then one reusing the first's serial", joined({&longer, &lostSetup, &longer})},
    };
    TempDir dir;
    const CHeldBound bound(1);
    g_beforeDecodeReads = HoldRead;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("sound.ogg", c.stream);
        CDSoundData whole;
        const bool loads = LoadSoundFile(path.c_str(), &whole);
        ASSERT_TRUE(!loads || whole.m_held != nullptr) << "held by the whole load too";
        {
            g_readHeld = true;
            std::thread letGo;
            {
                CDSoundData destroyed;
                ASSERT_TRUE(LoadSoundFile(path.c_str(), &destroyed, true));
                letGo = LetReadGoSoon();
            }  // destroyed while its read is held: it waits for that read
            letGo.join();
        }
        g_readHeld = true;
        const int64_t before = OggFileBytesRead();
        CDSoundData held;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &held, true));
        ASSERT_NE(held.m_held, nullptr);
        EXPECT_EQ(held.m_job, nullptr);
        bool all = true;
        EXPECT_LT(held.m_held->Shown(&all), 32u << 10);
        EXPECT_FALSE(all);
        std::thread letGo = LetReadGoSoon();
        const Bytes first = ReadHeld(held, {1 << 20});
        letGo.join();
        EXPECT_LE(g_readsBefore - before, 48 << 10);
        held.m_held->WaitForRead();
        EXPECT_EQ(ReadHeld(held, {3, 1025, 16384, 1}), first) << "every later play gives what the first gave";
        if (!loads)
            continue;
        EXPECT_EQ(first, ReadHeld(whole, {1 << 20}));
        ASSERT_EQ(held.m_held->m_size, whole.m_held->m_size);
        EXPECT_EQ(memcmp(held.m_held->m_bytes.get(), whole.m_held->m_bytes.get(), whole.m_held->m_size), 0);
        EXPECT_EQ(HeldCapacity(&held), HeldCapacity(&whole));
    }
    g_beforeDecodeReads = nullptr;
}

// A held file written over or cut once its load returned is no longer the
// file whose start its first play decoded: the sound ends where its bytes
// were shown, never one file's start and another's rest.
TEST(HeldSound, AFileWrittenOverOrCutAfterItsLoadIsNotSpliced)
{
    const Bytes sound = LongerStream(ReadAll(Fixture("long10s.ogg")), 4);
    const std::vector<CRewrite> cases = RewritesOf(sound);
    TempDir dir;
    const CHeldBound bound(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("sound.ogg", sound);
        CDSoundData whole;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &whole));
        const Bytes expected = ReadHeld(whole, {1 << 20});
        g_rewritten = c.becomes;
        g_beforeDecodeReads = WriteOverAsRewritten;
        CDSoundData held;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &held, true));
        const Bytes heard = ReadHeld(held, {1 << 20});
        held.m_held->WaitForRead();
        g_beforeDecodeReads = nullptr;
        ASSERT_GT(heard.size(), 0u);
        ASSERT_LT(heard.size(), expected.size());
        EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
        EXPECT_EQ(ReadHeld(held, {1 << 20}), heard) << "every later play too";
    }
}

// The bound is on the decoded size: a sound of exactly the bound is decoded
// whole, one byte longer is held.
TEST(HeldSound, HeldOnlyAboveTheBound)
{
    CDSoundData whole;
    ASSERT_TRUE(LoadSoundFile(Fixture("long10s.ogg").c_str(), &whole));
    for (int64_t above : {0, 1}) {
        const CHeldBound bound(int64_t(whole.m_pcmSize) - above);
        CDSoundData record;
        ASSERT_TRUE(LoadSoundFile(Fixture("long10s.ogg").c_str(), &record, true));
        FinishDecode(&record);
        EXPECT_EQ(record.m_held != nullptr, above == 1);
        EXPECT_EQ(record.m_pcmSize, above == 1 ? 0u : whole.m_pcmSize);
    }
    EXPECT_EQ(HeldBound(), kHeldAbove);
}

enum class Call { Background, BackgroundLoop, Effect, EffectLoop, EffectVolume, StopBackground, StopEffects, Effects };

struct Step {
    DWORD frames;  // rendered before the call
    Call call;
    int volume;
};

// What a game does with its long sound: the first play, an effect of it
// over it, a restart, a loop past the sound's end, a replay once a play has
// ended, ten effects and an eleventh taking channel 0 over, stops.
const Step kSteps[] = {
    {0, Call::Background, 0},
    {22050, Call::Effect, 0},
    {30000, Call::EffectVolume, -600},
    {44100, Call::EffectLoop, 0},
    {20000, Call::Background, 0},
    {12 * 44100, Call::StopEffects, 0},
    {10000, Call::Background, 0},  // the first play of the background has ended
    {44100, Call::StopBackground, 0},
    {4410, Call::BackgroundLoop, 0},
    {12 * 44100, Call::Effects, 0},
    {44100, Call::Effect, 0},  // all ten play: channel 0 is taken over
    {2 * 44100, Call::StopEffects, 0},
    {44100, Call::StopBackground, 0},
};

class HeldPlay : public MapBufferEngine {
protected:
    std::vector<float> RenderSteps(COrvane* engine, const std::string& path, std::vector<bool>& playing)
    {
        std::vector<float> mix;
        for (const Step& step : kSteps) {
            std::vector<float> block(size_t(step.frames) * 2);
            EXPECT_TRUE(OrvaneRenderEngine(engine, block.data(), step.frames));
            mix.insert(mix.end(), block.begin(), block.end());
            playing.push_back(engine->IsBackgroundPlaying());
            switch (step.call) {
            case Call::Background: EXPECT_TRUE(engine->PlayBackgroundFile(path.c_str(), false)); break;
            case Call::BackgroundLoop: EXPECT_TRUE(engine->PlayBackgroundFile(path.c_str(), true)); break;
            case Call::Effect: EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), false)); break;
            case Call::EffectLoop: EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), true)); break;
            case Call::EffectVolume: engine->SetEffectVolume(step.volume); break;
            case Call::StopBackground: engine->StopBackground(); break;
            case Call::StopEffects: engine->StopAllEffects(); break;
            case Call::Effects:
                for (int i = 0; i < kEffectChannels; ++i)
                    EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), false));
                break;
            }
            playing.push_back(engine->IsBackgroundPlaying());
        }
        std::vector<float> tail(44100 * 2);
        EXPECT_TRUE(OrvaneRenderEngine(engine, tail.data(), 44100));
        mix.insert(mix.end(), tail.begin(), tail.end());
        return mix;
    }
};

TEST_P(HeldPlay, RendersWhatTheWholeSoundRenders)
{
    // The long one's first play begins from its start, the rest still
    // being read as the play's decoder comes to it.
    const std::string names[] = {"long10s.ogg", "mono6s.ogg", "damaged.ogg", "same-serial.ogg", "long10s.ogg x4"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const bool longer = name == names[4];
        const Bytes stream = ReadAll(Fixture(name.substr(0, name.find(' '))));
        const std::string path = m_dir.Write("sound.ogg", longer ? LongerStream(stream, 4) : stream);
        std::vector<bool> heldPlaying;
        std::vector<float> held;
        {
            const CHeldBound bound(1);
            g_readHeld = longer;
            g_beforeDecodeReads = HoldRead;
            std::thread letGo = LetReadGoSoon();
            held = RenderSteps(m_engine, path, heldPlaying);
            letGo.join();
            g_beforeDecodeReads = nullptr;
            ASSERT_EQ(m_engine->m_sounds.GetSize(), 1);
            EXPECT_NE(m_engine->m_sounds.GetAt(0)->m_held, nullptr);
        }
        // The same calls with the sound decoded whole before they begin.
        auto* whole = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(whole->Initialize(TestWindow()));
        ASSERT_TRUE(whole->PlayEffectFile(path.c_str(), false));
        whole->StopAllEffects();
        FinishDecode(whole->m_sounds.GetAt(0));
        ASSERT_EQ(whole->m_sounds.GetAt(0)->m_held, nullptr);
        std::vector<bool> wholePlaying;
        const std::vector<float> expected = RenderSteps(whole, path, wholePlaying);
        whole->Release();

        EXPECT_EQ(heldPlaying, wholePlaying);
        ASSERT_EQ(held.size(), expected.size());
        size_t differing = 0;
        size_t first = expected.size();
        for (size_t i = 0; i < expected.size(); ++i) {
            if (held[i] != expected[i] && differing++ == 0)
                first = i;
        }
        EXPECT_EQ(differing, 0u) << "of " << expected.size() << " samples, the first at frame " << first / 2;

        m_engine->Release();
        m_engine = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(m_engine->Initialize(TestWindow()));
    }
}

// A held sound looped: the second after its loop point is its first second.
TEST_P(HeldPlay, LoopsSampleForSample)
{
    CDSoundData whole;
    ASSERT_TRUE(LoadSoundFile(Fixture("long10s.ogg").c_str(), &whole));
    const DWORD frames = whole.m_pcmSize / 4;
    const CHeldBound bound(1);
    m_engine->SetBackgroundVolume(0);
    ASSERT_TRUE(m_engine->PlayBackgroundFile(Fixture("long10s.ogg").c_str(), true));
    const std::vector<float> mix = Render(frames + 44100);
    EXPECT_EQ(m_engine->m_backgroundChannel.m_stream != nullptr, GetParam()) << "a ring where the device makes one";
    const std::vector<float> start(mix.begin(), mix.begin() + 44100 * 2);
    const std::vector<float> again(mix.begin() + size_t(frames) * 2, mix.end());
    EXPECT_EQ(again, start);
    EXPECT_TRUE(m_engine->IsBackgroundPlaying());
}

INSTANTIATE_TEST_SUITE_P(MappedAndUploaded, HeldPlay, ::testing::Bool());

// A WAVE sound too long for one device buffer: a second of a level, then
// silence to one byte past the device's largest buffer (a sparse file, but
// read whole by the loader). Every play of it, not only the first, is heard.
TEST_F(LoopbackEngine, AWaveTooLongForOneBufferIsHeardOnEveryPlay)
{
    Bytes image = LevelWave(44100, 4000, -3000);
    const size_t data = size_t(std::search(image.begin(), image.end(), "data", "data" + 4) - image.begin());
    const uint32_t pcmBytes = DSBSIZE_MAX + 1;
    for (int i = 0; i < 4; ++i) {
        image[data + 4 + i] = uint8_t(pcmBytes >> (8 * i));
        image[4 + i] = uint8_t((pcmBytes + data + 8 - 8) >> (8 * i));
    }
    const std::string path = Sound("long.wav", image);
    ASSERT_EQ(truncate(path.c_str(), off_t(data + 8 + pcmBytes)), 0);
    const Level heard = {4000 / 32768.0f, -3000 / 32768.0f};
    for (int play = 0; play < 3; ++play) {
        SCOPED_TRACE(play);
        m_engine->SetEffectVolume(0);
        m_engine->SetBackgroundVolume(0);
        ASSERT_TRUE(play == 1 ? m_engine->PlayEffectFile(path.c_str(), false)
                              : m_engine->PlayBackgroundFile(path.c_str(), play == 2));
        const Level level = LevelAfter(kSettleFrames);
        EXPECT_FLOAT_EQ(level.left, heard.left);
        EXPECT_FLOAT_EQ(level.right, heard.right);
        m_engine->StopAllEffects();
        m_engine->StopBackground();
    }
}

const bool g_nullDriver = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

// The long stream with a comment header of `bytes` text: its first 32 KB
// then hold little of its audio.
Bytes WithLongComment(const Bytes& stream, size_t bytes)
{
    uint32_t serial = 0;
    std::vector<Bytes> packets = OggPackets(stream, &serial);
    const std::vector<Bytes> run = LongBlockRun(stream, packets);
    std::vector<Bytes> audio;
    for (int i = 0; i < 4; ++i)
        audio.insert(audio.end(), run.begin(), run.end());
    Bytes comment = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1, 0, 0, 0};
    const std::string text = "COMMENT=" + std::string(bytes, 'x');
    for (int i = 0; i < 4; ++i)
        comment.push_back(uint8_t(text.size() >> (8 * i)));
    comment.insert(comment.end(), text.begin(), text.end());
    comment.push_back(1);  // the framing bit
    packets[1] = comment;
    return WriteOggStream(packets, audio, serial, [](size_t i) { return int64_t(i) * 1024; });
}

// In real time, on OpenAL Soft's null driver: while the rest of a held file
// is being read, a ring whose decoder has come to the end of what is read
// waits without holding up the host's calls or the other rings, and plays
// once the bytes are there. The read is held for as long as the calls go on:
// a feed that waited for it would hold them up for good.
TEST(HeldPlayInRealTime, ARingWaitingForItsFileHoldsUpNoCall)
{
    ASSERT_TRUE(g_nullDriver);
    const Bytes stream = WithLongComment(ReadAll(Fixture("long10s.ogg")), 26000);
    TempDir dir;
    const std::string path = dir.Write("sound.ogg", stream);
    const std::string effect = Fixture("stereo1.2s.ogg");
    const CHeldBound bound(1);
    g_beforeDecodeReads = HoldRead;
    g_readHeld = true;
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    ASSERT_TRUE(engine->Initialize(nullptr));
    ASSERT_TRUE(engine->PlayBackgroundFile(path.c_str(), false));
    for (int i = 0; i < 100; ++i) {
        Sleep(10);
        EXPECT_TRUE(engine->IsBackgroundPlaying()) << i;
        engine->SetBackgroundVolume(-100 * (i % 2));
        if (i % 25 == 0) {
            EXPECT_TRUE(engine->PlayEffectFile(effect.c_str(), false));
        }
    }
    g_readHeld = false;
    engine->m_sounds.GetAt(0)->m_held->WaitForRead();
    auto waiting = [engine] {
        CFeedHold hold(engine->m_feedLock);
        return engine->m_backgroundChannel.m_waiting;
    };
    for (int i = 0; i < 50 && waiting(); ++i)
        Sleep(10);
    EXPECT_FALSE(waiting()) << "started once the bytes are there";
    EXPECT_TRUE(engine->IsBackgroundPlaying());
    engine->Release();
    g_beforeDecodeReads = nullptr;
}

// In real time, on OpenAL Soft's null driver: the ring's thread decodes
// each play's sound beside the host's calls, and nothing is left behind.
TEST(HeldPlayInRealTime, DecodesBesideTheHost)
{
    ASSERT_TRUE(g_nullDriver);
    std::thread([] {}).join();
    const int before = CountThreads();
    const CHeldBound bound(1);
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    ASSERT_TRUE(engine->Initialize(nullptr));
    const std::string path = Fixture("long10s.ogg");
    ASSERT_TRUE(engine->PlayBackgroundFile(path.c_str(), true));
    for (int i = 0; i < 30; ++i) {
        Sleep(10);
        EXPECT_TRUE(engine->IsBackgroundPlaying()) << i;
        if (i % 10 == 5) {
            EXPECT_TRUE(engine->PlayEffectFile(path.c_str(), false));
            EXPECT_TRUE(engine->PlayBackgroundFile(path.c_str(), true));
        }
    }
    engine->Release();
    EXPECT_EQ(CountThreads(), before);
}

}  // namespace
