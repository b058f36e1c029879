// Long streams decoded in parallel segments give exactly the linear decode's
// bytes, for any count of segments, and a stream that one segment cannot
// decode whole (a hole, a false total) is decoded linearly instead.
#include "loading/ogg_routes.h"
#include "loading/ogg_segments.h"
#include "support/ogg_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

}  // namespace
