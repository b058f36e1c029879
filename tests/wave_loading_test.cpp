// RIFF WAVE loading from files and resources, including damaged images.
#include "loading/sound_data.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include "support/test_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Loads hand-built RIFF images from a temporary file and from a module resource, and checks where
// the loaded record points. A table pairs each image with the chunks whose bodies must become the
// format and the samples, and BodyOffsets turns those chunk indexes into byte offsets to compare
// with addresses in the record's block. A failed load must leave the record's pointers null and no
// resource loaded. Separate tests cover what differs between file and resource, formats too short
// for cbSize, and a sweep of damaged headers. Records are declared after the module they load
// from, so they are destroyed before it.
struct WaveCase {
    const char* why;
    Bytes image;
    // When false, the three fields below are not read, so failing cases leave them at the defaults
    // of add.
    bool loads;
    size_t formatChunk;  // index of the chunk whose body is the format
    size_t dataChunk;    // index of the chunk whose body is the PCM
    // Bytes the record must report, not what the chunk claims: 30 for a data chunk that claims
    // 1000000 but has 30 left.
    uint32_t pcmSize;
};

// Cases named by what is odd about them; chunk indexes count the chunks
// written, from 0.
std::vector<WaveCase> WaveCases()
{
    std::vector<WaveCase> cases;
    auto add = [&](const char* why, const Bytes& image, bool loads, size_t fmt = 0, size_t data = 1,
                   uint32_t size = 0) { cases.push_back({why, image, loads, fmt, data, size}); };
    add("plain fmt then data", RiffBuilder().Fmt().Data(100).Build(), true, 0, 1, 100);
    add("14-byte fmt is enough", RiffBuilder().Chunk("fmt ", FormatBody(1, 1, 8000, 8, 14)).Data(10).Build(), true,
        0, 1, 10);
    add("13-byte first fmt fails even with a good one after",
        RiffBuilder().Chunk("fmt ", FormatBody(1, 1, 8000, 8, 13)).Fmt().Data(10).Build(), false);
    add("second fmt ignored whatever its size",
        RiffBuilder().Fmt(2, 44100, 16).Chunk("fmt ", FormatBody(1, 1, 8000, 8, 2)).Data(8).Build(), true, 0, 2, 8);
    // LIST starts at 12, so its 8-byte header, 3 bytes and pad put the next header at 24; without
    // the pad the walk would look for it at 23.
    add("odd chunk before fmt skipped with its pad byte", RiffBuilder().Chunk("LIST", PcmBody(3)).Fmt().Data(6).Build(),
        true, 1, 2, 6);
    add("data before fmt is used", RiffBuilder().Data(12).Fmt().Chunk("LIST", PcmBody(4)).Build(), true, 1, 0, 12);
    add("of two data chunks before fmt the second wins", RiffBuilder().Data(12).Data(20, 9).Fmt().Chunk("LIST", PcmBody(4)).Build(), true, 2,
        1, 20);
    add("empty data after fmt loads with no samples", RiffBuilder().Fmt().Data(0).Build(), true, 0, 1, 0);
    // An empty data chunk ahead of the format counts as no data, while the case above accepts one
    // that follows the format.
    add("empty data before fmt and none after fails", RiffBuilder().Data(0).Fmt().Build(), false);
    add("empty data before fmt, real data after", RiffBuilder().Data(0).Fmt().Data(4).Build(), true, 1, 2, 4);
    add("no data chunk", RiffBuilder().Fmt().Chunk("LIST", PcmBody(8)).Build(), false);
    add("no fmt chunk", RiffBuilder().Data(8).Build(), false);
    add("ids are case-sensitive", RiffBuilder().Chunk("FMT ", FormatBody(1, 1, 8000, 8)).Data(8).Build(), false);
    add("non-PCM tag loads: only the device judges formats",
        RiffBuilder().Chunk("fmt ", FormatBody(2, 1, 22050, 4, 20, 2)).Data(8).Build(), true, 0, 1, 8);
    // 18 bytes of WAVEFORMATEX and the 22 that cbSize announces fill the 40-byte chunk exactly.
    add("extensible format with its 22 extra bytes",
        RiffBuilder().Chunk("fmt ", FormatBody(0xFFFE, 2, 44100, 16, 40, 22)).Data(8).Build(), true, 0, 1, 8);

    // Damaged images: every read must stay inside the image.
    add("data claiming more than the image holds is cut",
        RiffBuilder().Fmt().ChunkClaiming("data", 1000000, PcmBody(30)).Build(), true, 0, 1, 30);
    // The LIST body starts at 20, and 20 + 0xFFFFFFF0 is 4 in 32-bit arithmetic: a wrapped cursor
    // would land back inside the RIFF header.
    add("chunk size carrying the cursor past the end ends the walk",
        RiffBuilder().ChunkClaiming("LIST", 0xFFFFFFF0u, PcmBody(4)).Fmt().Data(4).Build(), false);
    // The size is odd, so with its pad byte it comes to 2^32, which is 0 in 32 bits and would make
    // the chunk look empty.
    add("chunk size that would wrap the cursor", RiffBuilder().Fmt().ChunkClaiming("junk", 0xFFFFFFFFu, {}).Build(),
        false);
    add("chunk header cut short at the end", RiffBuilder().Fmt().Raw({'d', 'a', 't', 'a', 4}).Build(), false);
    // The format body starts at 32 in a 50-byte image; 18 + 400 bytes from there would end at 450.
    add("non-PCM cbSize running past the end fails",
        RiffBuilder().Data(4).Chunk("fmt ", FormatBody(2, 1, 22050, 4, 18, 400)).Build(), false);
    add("fmt header at the end with no body", RiffBuilder().Data(4).ChunkClaiming("fmt ", 16, {}).Build(), false);
    add("RIFF size of 4 GiB: the walk ends at the real end", RiffBuilder().Fmt().Data(16).BuildClaiming(0xFFFFFFFFu),
        true, 0, 1, 16);
    add("RIFF size 4 leaves no room for a chunk", RiffBuilder().BuildClaiming(4), false);
    add("RIFF size below 4", RiffBuilder().Fmt().Data(4).BuildClaiming(2), false);
    // The claim covers the 4-byte form type and the 24-byte format chunk, so the data chunk lies
    // outside the RIFF image though its bytes are present.
    add("bytes after the RIFF image are not walked", RiffBuilder().Fmt().Data(4).BuildClaiming(4 + 24), false);
    add("RIFF but not WAVE", RiffBuilder("AVI ").Fmt().Data(4).Build(), false);
    Bytes rifx = RiffBuilder().Fmt().Data(4).Build();
    rifx[3] = 'X';
    add("neither RIFF nor Ogg", rifx, false);
    // Cut inside the form type: the RIFF signature is intact, so only the length is at fault.
    Bytes eleven = RiffBuilder().Fmt().Build();
    eleven.resize(11);
    add("fewer than 12 bytes", eleven, false);
    return cases;
}

// Offsets of chunk bodies come from a builder with the same chunks; recover
// them by walking the image as a reader would.
std::vector<size_t> BodyOffsets(const Bytes& image)
{
    std::vector<size_t> offsets;
    size_t cursor = 12;
    while (cursor + 8 <= image.size()) {
        // The top byte is widened to unsigned first, because shifting a byte of 0x80 or more by 24
        // as an int would reach the sign bit.
        uint32_t size = image[cursor + 4] | image[cursor + 5] << 8 | image[cursor + 6] << 16 |
                        uint32_t(image[cursor + 7]) << 24;
        // Recorded before the size is checked, so a chunk that claims too much still has an index;
        // the data chunk cut to 30 bytes is found this way.
        offsets.push_back(cursor + 8);
        // The sum is 64-bit so that 0xFFFFFFFF plus its pad byte does not become 0. The
        // subtraction cannot go below zero, as the loop condition leaves at least 8 bytes after
        // the cursor.
        if (uint64_t(size) + (size & 1) > image.size() - cursor - 8)
            break;
        cursor += 8 + size + (size & 1);
    }
    return offsets;
}

void ExpectEmpty(const CDSoundData& record)
{
    EXPECT_EQ(record.m_block, nullptr);
    EXPECT_EQ(record.m_resource, nullptr);
    EXPECT_EQ(record.m_format, nullptr);
    EXPECT_EQ(record.m_pcm, nullptr);
}

// Compares addresses as well as bytes, so the format and samples must lie in the block itself
// rather than in copies. That holds for the table because its non-PCM cases that load have a
// format of 18 bytes or more; shorter ones use m_shortFormat and have their own test.
void ExpectLoaded(const WaveCase& c, const CDSoundData& record, const Bytes& image)
{
    ASSERT_NE(record.m_block, nullptr);
    std::vector<size_t> offsets = BodyOffsets(image);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(record.m_format), record.m_block + offsets.at(c.formatChunk));
    EXPECT_EQ(record.m_pcm, record.m_block + offsets.at(c.dataChunk));
    EXPECT_EQ(record.m_pcmSize, c.pcmSize);
    if (c.pcmSize > 0) {
        EXPECT_EQ(memcmp(record.m_pcm, image.data() + offsets.at(c.dataChunk), c.pcmSize), 0);
    }
}

// GoogleTest finds this by argument type and prints the reason for a case instead of a dump of its
// bytes.
void PrintTo(const WaveCase& c, std::ostream* out)
{
    *out << '"' << c.why << '"';
}

class WaveLoading : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveLoading, FromFile)
{
    const WaveCase& c = GetParam();
    TempDir dir;
    std::string path = dir.Write("sound.wav", c.image);
    CDSoundData record;
    ASSERT_EQ(LoadSoundFile(path.c_str(), &record), c.loads) << c.why;
    if (c.loads) {
        ExpectLoaded(c, record, c.image);
        EXPECT_EQ(record.m_resource, nullptr);
    } else {
        ExpectEmpty(record);
    }
}

TEST_P(WaveLoading, FromResource)
{
    const WaveCase& c = GetParam();
    CTestModule module;
    module.Add("SOUND", "WAVE", c.image);
    {
        // The inner scope ends the record's life before the module's count of loaded resources is
        // checked at the end.
        CDSoundData record;
        // Asks in lower case for what was added in upper case, so the lookup must ignore case in
        // both name and type.
        ASSERT_EQ(LoadSoundResource(module.Handle(), "sound", "wave", &record), c.loads) << c.why;
        if (c.loads) {
            // Used in place: the block is the resource's own memory.
            ASSERT_NE(record.m_resource, nullptr);
            EXPECT_EQ(record.m_block, LockResource(record.m_resource));
            ExpectLoaded(c, record, c.image);
            // A count of 1 is expected only where the module can track loads; the count of 0 after
            // the scope is checked in either case.
            if (CTestModule::TracksLoads()) {
                EXPECT_EQ(module.LoadedResources(), 1);
            }
        } else {
            ExpectEmpty(record);
        }
    }
    EXPECT_EQ(module.LoadedResources(), 0) << "freed exactly once by the record";
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveLoading, ::testing::ValuesIn(WaveCases()),
                         [](const ::testing::TestParamInfo<WaveCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index stands in for the reason text, which has spaces.
                             return "case" + std::to_string(info.index);
                         });

TEST(WaveFile, PcmFormatEndingTheFileStillLoads)
{
    // The 14-byte format is the last thing in the file; its missing
    // WAVEFORMATEX tail reads as zeros. A resource has no such slack.
    Bytes image = RiffBuilder().Data(8).Chunk("fmt ", FormatBody(1, 1, 8000, 8, 14)).Build();
    TempDir dir;
    CDSoundData record;
    ASSERT_TRUE(LoadSoundFile(dir.Write("a.wav", image).c_str(), &record));
    // The format body starts at 36 and the file ends at 50, so cbSize, at offset 16 of the
    // structure, is read from 52, beyond the file's own bytes.
    EXPECT_EQ(record.m_format->cbSize, 0);
    EXPECT_EQ(record.m_pcmSize, 8u);

    CTestModule module;
    module.Add("A", "WAVE", image);
    CDSoundData fromResource;
    EXPECT_FALSE(LoadSoundResource(module.Handle(), "A", "WAVE", &fromResource));
    // The record is still alive here, so the failed load itself must have freed the resource, not
    // the record's destructor.
    EXPECT_EQ(module.LoadedResources(), 0);
}

TEST(WaveFile, ShorterThanItsRiffSizeWalksTheBytesRead)
{
    Bytes image = RiffBuilder().Fmt().Data(4000).Build();
    image.resize(image.size() - 1000);  // cut inside the samples
    TempDir dir;
    CDSoundData record;
    ASSERT_TRUE(LoadSoundFile(dir.Write("cut.wav", image).c_str(), &record));
    // The samples start at 44 and the cut file has 3044 bytes, which leaves 3000 of the 4000
    // claimed.
    EXPECT_EQ(record.m_pcmSize, 3000u);

    // A 12-byte file claiming 4 GiB fails without allocating its claim.
    Bytes claim = RiffBuilder().BuildClaiming(0xFFFFFFF0u);
    CDSoundData empty;
    EXPECT_FALSE(LoadSoundFile(dir.Write("claim.wav", claim).c_str(), &empty));
    ExpectEmpty(empty);
}

TEST(WaveFile, MissingFileOrFolderFails)
{
    TempDir dir;
    CDSoundData record;
    EXPECT_FALSE(LoadSoundFile((dir.Path() + "/absent.wav").c_str(), &record));
    // On Linux a folder can be opened for reading and fails only when read, so it takes another
    // path than the absent file.
    EXPECT_FALSE(LoadSoundFile(dir.Path().c_str(), &record));
    ExpectEmpty(record);
}

TEST(WaveFile, JunkBehindTheOggSignatureFailsAndLeavesNothing)
{
    // An Ogg page header alone takes 27 bytes, so these 16 cannot hold a page.
    Bytes ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TempDir dir;
    CDSoundData record;
    EXPECT_FALSE(LoadSoundFile(dir.Write("a.ogg", ogg).c_str(), &record));
    ExpectEmpty(record);
}

// A non-PCM "fmt " chunk shorter than a WAVEFORMATEX has no cbSize: the
// device is handed a copy with cbSize 0, not the next chunk's id bytes, and
// the sound loads whatever follows. The resource's memory is left as it was.
TEST(WaveLoadingShortFormat, NonPcmChunkWithoutCbSizeLoadsWithCbSizeZero)
{
    struct Case {
        const char* why;
        Bytes image;
        uint16_t tag;
    } cases[] = {
        // 12 + 24 + 12 + 8 + 4000 = 4056 bytes: 1000 frames of mono float.
        {"16-byte float chunk then fact", RiffBuilder().Chunk("fmt ", FormatBody(3, 1, 44100, 32, 16))
                                              .Chunk("fact", {0xE8, 0x03, 0, 0}).Data(4000).Build(), 3},
        {"16-byte float chunk then data", RiffBuilder().Chunk("fmt ", FormatBody(3, 2, 48000, 32, 16)).Data(800).Build(), 3},
        {"14-byte mu-law chunk", RiffBuilder().Chunk("fmt ", FormatBody(7, 1, 8000, 8, 14)).Data(100).Build(), 7},
        {"16-byte float chunk ending a resource", RiffBuilder().Data(8).Chunk("fmt ", FormatBody(3, 1, 8000, 32, 16)).Build(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A cbSize wrongly read from the next chunk's id would be "da" = 0x6164 = 24932, "fa" =
        // 24934 or, after a 14-byte format, "ta" = 24948. Each exceeds the whole image, so that
        // mistake would make the load fail instead of passing unnoticed.
        ASSERT_LT(c.image.size(), 24932u) << "too short to borrow a cbSize from a chunk id";
        auto check = [&](const CDSoundData& record) {
            // The format must be the record's own copy, not a pointer into the block as for longer
            // formats.
            ASSERT_EQ(record.m_format, &record.m_shortFormat);
            EXPECT_EQ(record.m_format->wFormatTag, c.tag);
            EXPECT_EQ(record.m_format->cbSize, 0);
            const char id[] = "fmt ";
            // The search leaves out the literal's closing zero; adding 8 steps over the id and
            // size to the body.
            const size_t body = size_t(std::search(c.image.begin(), c.image.end(), id, id + 4) - c.image.begin()) + 8;
            // Only 14 bytes are compared because the shortest chunk here has no more; the bits per
            // sample come after them.
            EXPECT_EQ(memcmp(record.m_format, c.image.data() + body, 14), 0) << "the chunk's own bytes";
        };
        TempDir dir;
        CDSoundData fromFile;
        ASSERT_TRUE(LoadSoundFile(dir.Write("a.wav", c.image).c_str(), &fromFile));
        check(fromFile);
        CTestModule module;
        module.Add("A", "WAVE", c.image);
        CDSoundData fromResource;
        ASSERT_TRUE(LoadSoundResource(module.Handle(), "A", "WAVE", &fromResource));
        check(fromResource);
        // The block is the resource's own memory, so writing a zero cbSize in place would
        // overwrite the next chunk's id, or run past the end when the format comes last.
        EXPECT_EQ(memcmp(fromResource.m_block, c.image.data(), c.image.size()), 0) << "resource untouched";
    }
}

TEST(WaveResource, RefusedResourcesAreFreed)
{
    CTestModule module;
    module.Add("SHORT", "WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'});  // 11 bytes
    // 13 bytes pass the 12-byte minimum, so this one has to be refused for its signature.
    module.Add("TEXT", "WAVE", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'});
    module.Add("EMPTY", "WAVE", Bytes{});
    // Differs from the Ogg signature only in the case of its first two letters.
    module.Add("OGG", "WAVE", Bytes{'o', 'G', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0});
    for (const char* name : {"SHORT", "TEXT", "EMPTY", "OGG", "MISSING"}) {
        CDSoundData record;
        EXPECT_FALSE(LoadSoundResource(module.Handle(), name, "WAVE", &record)) << name;
        ExpectEmpty(record);
        // Checked while the record is still in scope, so each refusal must free what it loaded by
        // itself.
        EXPECT_EQ(module.LoadedResources(), 0) << name;
    }
    // The name exists but under type WAVE, so a lookup must match name and type together.
    CDSoundData wrongType;
    EXPECT_FALSE(LoadSoundResource(module.Handle(), "TEXT", "OGG", &wrongType));
}

}  // namespace

namespace {

// Every prefix of a valid image, and every single-bit flip of its headers,
// loads or fails cleanly; what loads points inside the image.
void ExpectCleanResult(const Bytes& image, const char* what, size_t variant)
{
    CTestModule module;
    module.Add("SOUND", "WAVE", image);
    CDSoundData record;
    // Either outcome is accepted, since a flipped bit may be harmless; only the state left behind
    // is checked.
    if (LoadSoundResource(module.Handle(), "SOUND", "WAVE", &record)) {
        const BYTE* begin = record.m_block;
        const BYTE* end = begin + image.size();
        // A short format is copied into the record, outside the image, so the bounds do not apply
        // to it.
        if (record.m_format != &record.m_shortFormat) {
            ASSERT_GE(reinterpret_cast<const BYTE*>(record.m_format), begin) << what << variant;
            // The whole structure must fit, not just its start, because the device reads cbSize at
            // its end.
            ASSERT_LE(reinterpret_cast<const BYTE*>(record.m_format) + sizeof(WAVEFORMATEX), end) << what << variant;
        }
        ASSERT_GE(record.m_pcm, begin) << what << variant;
        // Equality is allowed: an empty data chunk at the end of the image has its samples start
        // exactly at end.
        ASSERT_LE(record.m_pcm + record.m_pcmSize, end) << what << variant;
    } else {
        ExpectEmpty(record);
    }
}

TEST(WaveSweep, EveryPrefixAndHeaderBitFlipLoadsOrFailsCleanly)
{
    const Bytes images[] = {
        RiffBuilder().Fmt(2, 44100, 16).Chunk("LIST", PcmBody(7)).Data(64).Build(),
        RiffBuilder().Data(32).Chunk("fmt ", FormatBody(0xFFFE, 2, 44100, 24, 40, 22)).Build(),
    };
    for (const Bytes& image : images) {
        // Runs from the empty image up to and including the whole one.
        for (size_t length = 0; length <= image.size(); ++length)
            ExpectCleanResult(Bytes(image.begin(), image.begin() + long(length)), "prefix ", length);
        // In both images the last chunk header occupies bytes 52 to 59, so 60 bytes cover the RIFF
        // header and every chunk header.
        for (size_t byte = 0; byte < 60 && byte < image.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                Bytes flipped = image;
                flipped[byte] ^= uint8_t(1 << bit);
                // The variant is a bit number: 75 in a failure message means byte 9, bit 3.
                ExpectCleanResult(flipped, "flip at ", byte * 8 + bit);
            }
        }
    }
}

}  // namespace
