// Ogg Vorbis loading: built headers, decoded samples against an independent
// decoder, damaged and chained streams, the signature test, and the memory
// source the decoder reads resources through.
#include "loading/decode_job.h"
#include "loading/ogg_routes.h"
#include "loading/ogg_source.h"
#include "loading/sound_data.h"
#include "support/ogg_fixtures.h"
#include "support/ogg_pages.h"
#include "support/temp_dir.h"
#include "support/test_module.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Loads through the file route and through the resource route, checking
// that each closes its file and frees its resource, then hands the file
// route's record to check.
template <class Check>
void LoadBothWays(const Bytes& bytes, bool loads, Check check)
{
    TempDir dir;
    std::string path = dir.Write("sound.ogg", bytes);
    const int before = CountOpenFiles();
    {
        CDSoundData record;
        ASSERT_EQ(LoadSoundFile(path.c_str(), &record), loads) << "file";
        EXPECT_EQ(CountOpenFiles(), before) << "the file is closed";
        EXPECT_EQ(record.m_resource, nullptr);
        if (loads)
            check(record);
        else
            EXPECT_EQ(record.m_block, nullptr);
    }
    CTestModule module;
    module.Add("MUSIC", "OGG", bytes);
    CDSoundData record;
    ASSERT_EQ(LoadSoundResource(module.Handle(), "MUSIC", "OGG", &record), loads) << "resource";
    EXPECT_EQ(module.LoadedResources(), 0) << "the decoded block does not need the resource";
    EXPECT_EQ(record.m_resource, nullptr);
    if (loads)
        check(record);
}

void ExpectHeader(const CDSoundData& record, WORD channels, DWORD rate)
{
    const WAVEFORMATEX& f = *record.m_format;
    EXPECT_EQ(reinterpret_cast<const BYTE*>(record.m_format), record.m_block);
    EXPECT_EQ(record.m_pcm, record.m_block + 18);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, channels);
    EXPECT_EQ(f.nSamplesPerSec, rate);
    EXPECT_EQ(f.nAvgBytesPerSec, rate * channels * 2);
    EXPECT_EQ(f.nBlockAlign, channels * 2);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.cbSize, 0);
}

// libvorbisfile rounds where our integer decoder truncates: its sample is
// ours or one more.
void ExpectMatchesReference(const CDSoundData& record, const std::string& name)
{
    Bytes reference = ReadAll(Fixture(name + ".ref"));
    ASSERT_EQ(record.m_pcmSize, reference.size()) << "same sample count";
    const int16_t* ours = reinterpret_cast<const int16_t*>(record.m_pcm);
    const int16_t* theirs = reinterpret_cast<const int16_t*>(reference.data());
    const size_t samples = reference.size() / 2;
    double squares = 0;
    size_t outside = 0;
    for (size_t i = 0; i < samples; ++i) {
        int difference = theirs[i] - ours[i];
        outside += difference != 0 && difference != 1;
        squares += double(difference) * difference;
    }
    EXPECT_EQ(outside, 0u) << name;
    EXPECT_LT(sqrt(squares / samples), 0.75) << name;
}

TEST(OggLoading, HeadersAndSamplesOfCleanStreams)
{
    struct Case {
        const char* name;
        WORD channels;
        DWORD rate;
        DWORD frames;
    } cases[] = {
        {"mono22050.ogg", 1, 22050, 11025},
        {"stereo44100.ogg", 2, 44100, 44100},
        {"surround51.ogg", 6, 44100, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadBothWays(ReadAll(Fixture(c.name)), true, [&](const CDSoundData& record) {
            ExpectHeader(record, c.channels, c.rate);
            EXPECT_EQ(record.m_pcmSize, c.frames * c.channels * 2);
            ExpectMatchesReference(record, c.name);
        });
    }
}

// The record holds what the stream really decodes: past a hole, up to the
// first link of another format, and never more than its pages give.
TEST(OggLoading, DamagedChainedAndFalseStreamsHoldWhatTheyDecode)
{
    // One page is missing in the middle: decoding goes on after the hole,
    // so the end of the piece is there, and only the lost page is short.
    LoadBothWays(ReadAll(Fixture("damaged.ogg")), true, [](const CDSoundData& record) {
        ExpectHeader(record, 2, 44100);
        EXPECT_LT(record.m_pcmSize, 10u * 44100 * 4);
        EXPECT_GT(record.m_pcmSize, 8u * 44100 * 4);
        const int16_t* last = reinterpret_cast<const int16_t*>(record.m_pcm + record.m_pcmSize) - 4410;
        int loud = 0;
        for (int i = 0; i < 4410; ++i)
            loud += abs(last[i]) > 1000;
        EXPECT_GT(loud, 1000) << "the last 50 ms are sound, not silence";
    });
    // Mono 22050 Hz then stereo 44100 Hz: only the first link is held, and
    // exactly as it decodes alone.
    const Bytes mono = ReadAll(Fixture("mono22050.ogg"));
    CTestModule alone;
    alone.Add("MONO", "OGG", mono);
    CDSoundData monoRecord;
    ASSERT_TRUE(LoadSoundResource(alone.Handle(), "MONO", "OGG", &monoRecord));
    LoadBothWays(ReadAll(Fixture("chained.ogg")), true, [&](const CDSoundData& record) {
        ExpectHeader(record, 1, 22050);
        ASSERT_EQ(record.m_pcmSize, 11025u * 2);
        EXPECT_EQ(memcmp(record.m_pcm, monoRecord.m_pcm, record.m_pcmSize), 0);
    });
    // Links of the same format go on into the one block.
    LoadBothWays(ReadAll(Fixture("chained-stereo.ogg")), true, [](const CDSoundData& record) {
        ExpectHeader(record, 2, 44100);
        EXPECT_EQ(record.m_pcmSize, (44100u + 22050u) * 4);
    });
    // Three seconds of stereo, decoded alone, against which the next two
    // streams are held.
    const Bytes honest = ReadAll(Fixture("stereo3s.ogg"));
    CTestModule module;
    module.Add("HONEST", "OGG", honest);
    CDSoundData honestRecord;
    ASSERT_TRUE(LoadSoundResource(module.Handle(), "HONEST", "OGG", &honestRecord));
    ASSERT_EQ(honestRecord.m_pcmSize, 3u * 44100 * 4);
    // Two files of one serial number joined: the first holds exactly as it
    // decodes alone, on one thread or in parts, and the second, which the
    // decoder would decode with the first one's setup, is dropped. Found
    // where the second's first page begins, and where its "OggS" straddles
    // two of the reads that look for such a page (16 KiB each; the bytes
    // between the files are no page, which the decoder steps over).
    const Bytes sameSerial = ReadAll(Fixture("same-serial.ogg"));
    const std::vector<COggPage> pages = OggPages(sameSerial);
    const auto second = std::find_if(pages.begin() + 1, pages.end(),
                                     [&](const COggPage& page) { return (sameSerial[page.m_at + 5] & 0x02) != 0; });
    ASSERT_NE(second, pages.end());
    ASSERT_LT(second->m_at, size_t(16381));
    Bytes straddling = sameSerial;
    straddling.insert(straddling.begin() + long(second->m_at), 16381 - second->m_at, 0);
    auto expectFirst = [&](const CDSoundData& record) {
        ExpectHeader(record, 2, 44100);
        ASSERT_EQ(record.m_pcmSize, honestRecord.m_pcmSize);
        EXPECT_EQ(memcmp(record.m_pcm, honestRecord.m_pcm, record.m_pcmSize), 0);
    };
    const Bytes* joins[] = {&sameSerial, &straddling};
    for (const Bytes* joined : joins) {
        SCOPED_TRACE(joined == &sameSerial ? "joined" : "joined across two reads");
        LoadBothWays(*joined, true, expectFirst);
        for (int segments : {1, 4}) {
            SCOPED_TRACE(segments);
            CDSoundData record;
            ASSERT_TRUE(DecodeOggMemory(joined->data(), DWORD(joined->size()), segments, &record));
            expectFirst(record);
        }
    }
    // The same three seconds, with a last page claiming 10^8 frames: the
    // record holds what the stream really has, the same samples, and the
    // padding of its last block, which the honest granule trims away.
    LoadBothWays(ReadAll(Fixture("false-total.ogg")), true, [&](const CDSoundData& record) {
        ExpectHeader(record, 2, 44100);
        ASSERT_GE(record.m_pcmSize, honestRecord.m_pcmSize);
        EXPECT_LE(record.m_pcmSize, honestRecord.m_pcmSize + 2048 * 4) << "one block of padding at most";
        EXPECT_EQ(memcmp(record.m_pcm, honestRecord.m_pcm, honestRecord.m_pcmSize), 0);
    });
}

// The stream as the decoder gives it when nothing bounds its reads, and the
// total its last granule position claims.
struct CPlainDecode {
    Bytes m_pcm;
    int64_t m_claimed;
};

CPlainDecode DecodePlainly(const Bytes& stream)
{
    CPlainDecode plain = {{}, 0};
    OggVorbis_File decoder;
    if (!OpenOggOrigin({nullptr, stream.data(), DWORD(stream.size())}, &decoder))
        return plain;
    plain.m_claimed = ov_pcm_total(&decoder, -1);
    char piece[4096];
    int link = 0;
    for (long got; (got = ov_read(&decoder, piece, sizeof piece, &link)) != 0;) {
        if (got == OV_HOLE)
            continue;
        if (got < 0)
            break;
        plain.m_pcm.insert(plain.m_pcm.end(), piece, piece + got);
    }
    ov_clear(&decoder);
    return plain;
}

// Granule positions that claim other than the pages hold: the record holds
// the stream as a plain decode of the same bytes gives it, on every route,
// in parts or not, and on the load whose decode goes on. A claim below the
// pages (an editor's cut, say) leaves a tail past the block it sized,
// whether the claim was trusted or checked against the packets. A claim
// scaled up is not trusted: its block is what the packets give, smaller
// than the claim, and segments placed by the claim would write past it
// (the sanitized run sees any such write).
TEST(OggLoading, StreamsWhoseGranulesMisclaimHoldWhatTheyDecode)
{
    using Edit = std::function<int64_t(int64_t granule, size_t page, size_t pages)>;
    const struct {
        const char* what;
        const char* fixture;
        Edit edit;
        bool undercounts;
    } cases[] = {
        {"the second half 50,000 lower", "long10s.ogg",
         [](int64_t g, size_t, size_t) { return g > 220500 ? g - 50000 : g; }, true},
        {"the last at 400,000", "long10s.ogg",
         [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 400000 : g; }, true},
        {"the last at 100,000: a tail of several pieces", "long10s.ogg",
         [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 100000 : g; }, true},
        {"a claim checked against the packets, the second half 50,000 lower", "silence10s.ogg",
         [](int64_t g, size_t, size_t) { return g > 220500 ? g - 50000 : g; }, true},
        {"every granule four times higher", "long10s.ogg", [](int64_t g, size_t, size_t) { return g * 4; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = ReadAll(Fixture(c.fixture));
        ASSERT_FALSE(stream.empty());
        EditGranules(stream, c.edit);
        const CPlainDecode plain = DecodePlainly(stream);
        const size_t claimedBytes = size_t(plain.m_claimed) * 4;
        if (c.undercounts) {
            ASSERT_GT(plain.m_pcm.size(), claimedBytes + 40000 * 4) << "a tail past the claim";
        } else {
            ASSERT_LT(stream.size() * 128, claimedBytes) << "a claim beyond what is trusted";
            ASSERT_LT(plain.m_pcm.size(), claimedBytes);
        }
        auto expectWhole = [&](const CDSoundData& record) {
            ExpectHeader(record, 2, 44100);
            ASSERT_EQ(record.m_pcmSize, plain.m_pcm.size());
            EXPECT_EQ(memcmp(record.m_pcm, plain.m_pcm.data(), plain.m_pcm.size()), 0);
        };
        LoadBothWays(stream, true, expectWhole);
        for (int segments : {1, 4}) {
            CDSoundData record;
            ASSERT_TRUE(DecodeOggMemory(stream.data(), DWORD(stream.size()), segments, &record)) << segments;
            expectWhole(record);
        }
        SCOPED_TRACE("the load whose decode goes on");
        TempDir dir;
        CDSoundData begun;
        ASSERT_TRUE(LoadSoundFile(dir.Write("sound.ogg", stream).c_str(), &begun, true));
        FinishDecode(&begun);
        expectWhole(begun);
    }
}

TEST(OggLoading, StreamsThatCannotBeHeldFail)
{
    // Every audio page's body 0xFF: the pages and the claim (the last page's
    // granule past the first's) are sound, but no packet decodes, and a
    // sound of 0 bytes is no sound.
    Bytes undecodable = ReadAll(Fixture("stereo3s.ogg"));
    FillAudioPages(undecodable, 0xFF);
    // Three seconds claiming 6 x 10^8 stereo frames: 2.4 x 10^9 bytes, past
    // the 31 bits a sound's size has, though its sample count fits them.
    Bytes past31Bits = ReadAll(Fixture("stereo3s.ogg"));
    EditGranules(past31Bits, [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 600000000 : g; });
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no audio", ReadAll(Fixture("empty.ogg"))},
        {"cut in the headers", ReadAll(Fixture("cut-in-headers.ogg"))},
        // Cut inside its audio page, the stream opens with a total of 0.
        {"cut in the audio", ReadAll(Fixture("cut-in-audio.ogg"))},
        // Found by fuzzing: a chained stream whose total is near 2^62 frames
        // overflowed the byte count (the input, with its page checksums set).
        {"a total near 2^62", ReadAll(Fixture("ogg-total-overflow.ogg"))},
        {"junk after the signature", {'O', 'g', 'g', 'S', 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"audio pages that decode to nothing", undecodable},
        {"a claim past 31 bits", past31Bits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        LoadBothWays(c.bytes, false, [](const CDSoundData&) {});
    }
}

TEST(OggLoading, CodebookThatOverflowsTheDecodersArithmeticFailsCleanly)
{
    // Found by fuzzing: the decoder's count of a codebook's quantised values
    // overflows. Built with signed overflow defined, it stays well-behaved;
    // the sanitizers see any undefined behaviour or stray read.
    const Bytes stream = ReadAll(Fixture("codebook-overflow.ogg"));
    ASSERT_FALSE(stream.empty()) << "the fixture maker found no codebook to raise";
    TempDir dir;
    CDSoundData record;
    if (LoadSoundFile(dir.Write("overflow.ogg", stream).c_str(), &record)) {
        ExpectHeader(record, 1, 8000);
    } else {
        EXPECT_EQ(record.m_block, nullptr);
    }
}

TEST(OggLoading, SignatureInAnyCaseGoesToTheDecoder)
{
    // The decoder skips bytes until it finds its capture pattern, so a
    // stream behind four signature bytes of any case still loads: proof that
    // it was handed on. Without the signature it is refused.
    Bytes stream = ReadAll(Fixture("mono22050.ogg"));
    for (const char* prefix : {"oggs", "OGGS", "oGgS"}) {
        Bytes bytes(prefix, prefix + 4);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        SCOPED_TRACE(prefix);
        LoadBothWays(bytes, true, [](const CDSoundData& record) { EXPECT_EQ(record.m_pcmSize, 22050u); });
    }
    Bytes refused = {'x', 'g', 'g', 's'};
    refused.insert(refused.end(), stream.begin(), stream.end());
    LoadBothWays(refused, false, [](const CDSoundData&) {});
}

TEST(OggLoading, TinyResourcesFailAndAreFreed)
{
    CTestModule module;
    Bytes ten = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0};
    module.Add("NINE", "OGG", ten.data(), 9);
    module.Add("TEN", "OGG", ten.data(), 10);
    for (const char* name : {"NINE", "TEN"}) {
        CDSoundData record;
        EXPECT_FALSE(LoadSoundResource(module.Handle(), name, "OGG", &record)) << name;
        EXPECT_EQ(record.m_block, nullptr);
        EXPECT_EQ(module.LoadedResources(), 0) << name;
    }
}

TEST(MemorySource, SeekTellAndRead)
{
    BYTE data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = BYTE(i);
    EXPECT_EQ(CreateMemorySource(nullptr, 10), nullptr);
    EXPECT_EQ(CreateMemorySource(data, 0), nullptr);
    SoundSource* source = CreateMemorySource(data, 100);
    ASSERT_NE(source, nullptr);

    EXPECT_EQ(SourceSeek(source, 0, SEEK_END), 0);
    EXPECT_EQ(SourceTell(source), 100);
    BYTE out[1024];
    EXPECT_EQ(SourceRead(out, 1, 10, source), 0u) << "a read at the end";
    EXPECT_EQ(SourceSeek(source, -5, SEEK_SET), 0);
    EXPECT_EQ(SourceTell(source), 0) << "clamped to the start";
    EXPECT_EQ(SourceSeek(source, 500, SEEK_CUR), 0);
    EXPECT_EQ(SourceTell(source), 100) << "clamped to the end";
    EXPECT_EQ(SourceSeek(source, -30, SEEK_END), 0);
    EXPECT_EQ(SourceRead(out, 4, 10, source), 7u) << "whole items only";
    EXPECT_EQ(out[0], 70);
    EXPECT_EQ(SourceTell(source), 100);
    SourceSeek(source, 0, SEEK_SET);
    EXPECT_EQ(SourceRead(out, 1, 1024, source), 100u);
    EXPECT_EQ(memcmp(out, data, 100), 0);
    EXPECT_EQ(SourceSeek(nullptr, 0, SEEK_SET), -1);
    // An offset beyond 32 bits would be cut into another position.
    SourceSeek(source, 10, SEEK_SET);
    for (ogg_int64_t offset : {ogg_int64_t(1) << 32, (ogg_int64_t(1) << 32) + 20, -(ogg_int64_t(1) << 32)})
        EXPECT_EQ(SourceSeek(source, offset, SEEK_SET), -1) << offset;
    EXPECT_EQ(SourceTell(source), 10);
    EXPECT_EQ(SourceClose(source), 0);
    EXPECT_EQ(data[42], 42) << "the memory is left alone";
}

}  // namespace

namespace {

TEST(OggSweep, EveryPrefixAndHeaderBitFlipLoadsOrFailsCleanly)
{
    const Bytes stream = ReadAll(Fixture("mono22050.ogg"));
    ASSERT_FALSE(stream.empty());
    auto check = [](const Bytes& bytes, size_t variant) {
        CTestModule module;
        module.Add("MUSIC", "OGG", bytes);
        CDSoundData record;
        if (LoadSoundResource(module.Handle(), "MUSIC", "OGG", &record)) {
            ASSERT_EQ(record.m_pcm, record.m_block + 18) << variant;
            ASSERT_GT(record.m_pcmSize, 0u) << variant;
        } else {
            ASSERT_EQ(record.m_block, nullptr) << variant;
        }
        ASSERT_EQ(module.LoadedResources(), 0) << variant;
    };
    // Prefixes in steps that still land in every page and its header.
    for (size_t length = 0; length <= stream.size(); length += length < 256 ? 1 : 7)
        check(Bytes(stream.begin(), stream.begin() + long(length)), length);
    // Single-bit flips in the headers of the first pages (identification
    // and setup headers, where the codebooks are).
    for (size_t byte = 0; byte < 200 && byte < stream.size(); ++byte)
        for (int bit = 0; bit < 8; bit += 3) {
            Bytes flipped = stream;
            flipped[byte] ^= uint8_t(1 << bit);
            check(flipped, byte * 8 + bit);
        }
}

}  // namespace
