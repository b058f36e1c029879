// Long streams decoded in parallel segments give exactly the linear decode's
// bytes, for any count of segments; a stream that one segment cannot decode
// whole (a hole, a false total) or whose segments do not meet (granule
// positions no clean encoder writes) is decoded linearly instead.
#include "loading/ogg_routes.h"
#include "loading/ogg_segments.h"
#include "support/ogg_fixtures.h"
#include "support/ogg_forge.h"
#include "support/ogg_pages.h"
#include "support/temp_dir.h"
#include "support/test_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

void ExpectSameBytes(const CDSoundData& linear, const CDSoundData& record, int segments)
{
    ASSERT_EQ(record.m_pcmSize, linear.m_pcmSize) << segments << " segments";
    EXPECT_EQ(memcmp(record.m_pcm, linear.m_pcm, linear.m_pcmSize), 0) << segments << " segments";
    EXPECT_EQ(memcmp(record.m_format, linear.m_format, 18), 0) << segments << " segments";
}

TEST(ParallelDecode, EverySegmentCountGivesTheLinearBytes)
{
    const Bytes stream = ReadAll(Fixture("long10s.ogg"));
    ASSERT_FALSE(stream.empty());
    CDSoundData linear;
    ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 1, &linear));
    ASSERT_EQ(linear.m_pcmSize, 10u * 44100 * 4);
    const OggOrigin origin = {nullptr, stream.data(), DWORD(stream.size())};
    for (int segments : {2, 3, 4, 7, 8, 16}) {
        CDSoundData record;
        ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), segments, &record));
        ExpectSameBytes(linear, record, segments);
        // And the segments themselves delivered them, not the linear loop.
        Bytes parts(linear.m_pcmSize);
        EXPECT_TRUE(DecodeInSegments(origin, 10 * 44100, 2, segments, parts.data())) << segments;
        EXPECT_EQ(memcmp(parts.data(), linear.m_pcm, parts.size()), 0) << segments;
    }
    // The loaders choose their own count, from a file and from memory.
    TempDir dir;
    CDSoundData fromFile;
    ASSERT_TRUE(LoadSoundFile(dir.Write("long.ogg", stream).c_str(), &fromFile));
    ExpectSameBytes(linear, fromFile, 0);
    CDSoundData chosen;
    ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 0, &chosen));
    ExpectSameBytes(linear, chosen, 0);
}

TEST(ParallelDecode, AStreamNoSegmentCanTakeWholeIsDecodedLinearly)
{
    // The frames each claims; a false total is not trusted with a block of
    // its size, so its segments are never tried.
    const struct {
        const char* name;
        int64_t claimed;
    } cases[] = {{"damaged.ogg", 441000}, {"chained-stereo.ogg", 66150}, {"false-total.ogg", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = ReadAll(Fixture(c.name));
        ASSERT_FALSE(stream.empty());
        CDSoundData linear;
        ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 1, &linear));
        if (c.claimed > 0) {
            const OggOrigin origin = {nullptr, stream.data(), DWORD(stream.size())};
            Bytes parts(size_t(c.claimed) * 4);
            EXPECT_FALSE(DecodeInSegments(origin, c.claimed, 2, 4, parts.data())) << "a part met a hole or a link";
        }
        for (int segments : {2, 4, 8}) {
            CDSoundData record;
            ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), segments, &record));
            ExpectSameBytes(linear, record, segments);
        }
    }
}

// Two loads at once, each starting, waiting for and closing its own
// segments' threads: the thread calls' table of handles is shared by both
// (the ThreadSanitizer leg runs this test).
TEST(ParallelDecode, TwoThreadsEachDecodingInSegments)
{
    const Bytes stream = ReadAll(Fixture("long10s.ogg"));
    ASSERT_FALSE(stream.empty());
    CDSoundData linear;
    ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 1, &linear));
    int same[2] = {0, 0};
    auto load = [&](int* count) {
        for (int i = 0; i < 10; ++i) {
            CDSoundData record;
            *count += DecodeOggMemory(stream.data(), DWORD(stream.size()), 4, &record) &&
                      record.m_pcmSize == linear.m_pcmSize && memcmp(record.m_pcm, linear.m_pcm, linear.m_pcmSize) == 0;
        }
    };
    std::thread other(load, &same[1]);
    load(&same[0]);
    other.join();
    EXPECT_EQ(same[0], 10);
    EXPECT_EQ(same[1], 10);
}

// Streams that expand beyond the 128 times their compressed size that a
// claim is trusted with: no segment may write past the block, and the whole
// stream is in it, on every route.
TEST(ParallelDecode, StreamsBeyondTheFirstBlockLoadWhole)
{
    const struct {
        const char* name;
        uint32_t frames;
    } cases[] = {{"silence10s.ogg", 10 * 44100}, {"tone60s-lowest.ogg", 60 * 44100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = ReadAll(Fixture(c.name));
        ASSERT_FALSE(stream.empty());
        ASSERT_LT(stream.size() * 128, c.frames * 4u) << "the first block must be smaller than the claim";
        CDSoundData linear;
        ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 1, &linear));
        ASSERT_EQ(linear.m_pcmSize, c.frames * 4u);
        TempDir dir;
        CDSoundData fromFile;
        ASSERT_TRUE(LoadSoundFile(dir.Write("expands.ogg", stream).c_str(), &fromFile));
        ExpectSameBytes(linear, fromFile, 0);
        CTestModule module;
        module.Add("EXPANDS", "OGG", stream);
        CDSoundData fromResource;
        ASSERT_TRUE(LoadSoundResource(module.Handle(), "EXPANDS", "OGG", &fromResource));
        ExpectSameBytes(linear, fromResource, 0);
        // Asked for segments, whatever the cores.
        CDSoundData inParts;
        ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 4, &inParts));
        ExpectSameBytes(linear, inParts, 4);
    }
}

// The frames the stream claims, from its last granule position.
int64_t ClaimedFrames(const Bytes& stream)
{
    const OggOrigin origin = {nullptr, stream.data(), DWORD(stream.size())};
    OggVorbis_File decoder;
    if (!OpenOggOrigin(origin, &decoder))
        return 0;
    const int64_t frames = ov_pcm_total(&decoder, -1);
    ov_clear(&decoder);
    return frames;
}

// Segments seek by granule positions, which the linear decode never reads.
// Every edit below moves where some segment starts or ends, and each seam
// not proven by the bytes on both sides sends the stream to the loop.
TEST(ParallelDecode, SegmentsThatDoNotMeetGiveWayToTheLinearDecode)
{
    using Edit = std::function<int64_t(int64_t granule, size_t page, size_t pages)>;
    const int64_t half = 10 * 44100 / 2;
    const struct {
        const char* what;
        const char* fixture;
        Edit edit;  // of each audio page's granule position
    } cases[] = {
        {"+100,000 in the second half: 1.5 s played twice", "long10s.ogg",
         [half](int64_t g, size_t, size_t) { return g > half ? g + 100000 : g; }},
        {"one middle page at 10: audio lost and repeated", "long10s.ogg",
         [](int64_t g, size_t page, size_t pages) { return page == pages / 2 ? 10 : g; }},
        {"every granule 5,000 lower: frames skipped at the first seam", "long10s.ogg",
         [](int64_t g, size_t, size_t) { return g - 5000; }},
        {"the last at 400,000: the stream goes on past its claimed end", "long10s.ogg",
         [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 400000 : g; }},
        // Silence is the same wherever a segment lands: its bytes prove
        // nothing, and segments would land 100,000 frames off.
        {"silence, its first audio page 100,000 lower", "silence10s.ogg",
         [](int64_t g, size_t page, size_t) { return page == 2 ? g - 100000 : g; }},
        // The last segment would end at the real end, short of its share:
        // the claim kept, with a silent tail the file does not hold.
        {"the last at 500,000: 1.3 s claimed beyond the end", "long10s.ogg",
         [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 500000 : g; }},
        // So is a looped waveform wherever a segment lands by whole loops:
        // 102,400 frames would be dropped.
        {"loop of 1024 frames, granules past 102,400 lower by 102,400", "loop1024.ogg",
         [](int64_t g, size_t, size_t) { return g > 102400 ? g - 102400 : g; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = ReadAll(Fixture(c.fixture));
        ASSERT_FALSE(stream.empty());
        ASSERT_GT(OggPages(stream).size(), 3u);
        EditGranules(stream, c.edit);
        CDSoundData linear;
        ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 1, &linear));
        const int64_t claimed = ClaimedFrames(stream);
        ASSERT_GT(claimed, 0);
        const OggOrigin origin = {nullptr, stream.data(), DWORD(stream.size())};
        Bytes parts(size_t(claimed) * 4);
        EXPECT_FALSE(DecodeInSegments(origin, claimed, 2, 8, parts.data())) << claimed << " frames claimed";
        for (int segments : {2, 4, 8}) {
            CDSoundData record;
            ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), segments, &record));
            ExpectSameBytes(linear, record, segments);
        }
    }
}

// Around every seam a run of four packets repeats, so that the frames there
// repeat every 4096, and before the first seam the pages claim frames they
// do not hold: 4096 more, and the segment after that seam lands 4096 frames
// early, on audio that looks the same as where it belongs, with all of its
// share shifted. Silence looks the same wherever a segment lands, also a few
// hundred frames off, within the packet it belongs in. The same streams with
// honest claims are decoded in segments: the proof rests on the packets, not
// on what the audio sounds like.
TEST(ParallelDecode, SeamsAreProvenByTheStreamsPacketsNotByItsAudio)
{
    const struct {
        const char* fixture;
        int64_t shift;
    } cases[] = {{"long10s.ogg", 4096}, {"long10s.ogg", 0}, {"silence10s.ogg", 300},
                 {"silence10s.ogg", -300}, {"silence10s.ogg", 0}};
    for (const auto& c : cases) {
        for (int segments : {3, 8}) {
            SCOPED_TRACE(std::string(c.fixture) + ", " + std::to_string(segments) + " segments, claims " +
                         std::to_string(c.shift) + " off");
            const Bytes stream = ForgedSeams(ReadAll(Fixture(c.fixture)), segments, c.shift);
            ASSERT_FALSE(stream.empty());
            CDSoundData linear;
            ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), 1, &linear));
            const int64_t frames = ClaimedFrames(stream);
            ASSERT_EQ(linear.m_pcmSize, frames * 4);
            const OggOrigin origin = {nullptr, stream.data(), DWORD(stream.size())};
            Bytes parts(size_t(frames) * 4);
            EXPECT_EQ(DecodeInSegments(origin, frames, 2, segments, parts.data()), c.shift == 0);
            CDSoundData record;
            ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), segments, &record));
            ExpectSameBytes(linear, record, segments);
        }
    }
}

}  // namespace
