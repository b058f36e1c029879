// WAVE formats the device cannot play as stored load decoded, once, into a
// 16-bit PCM record, from a file and from a resource (which is freed after
// decoding); formats that need external codecs stay as stored on every
// system alike.
#include "loading/sound_data.h"
#include "support/ogg_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_module.h"

#include <gtest/gtest.h>

#include <math.h>

#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool NotFiniteForTest(uint32_t bits)
{
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// Loads the image from a file and from a resource and hands each record to
// `check`; `decoded` says whether the resource should have been freed.
template <typename Check>
void LoadBothWays(const Bytes& image, bool decoded, Check check)
{
    TempDir dir;
    CDSoundData fromFile;
    ASSERT_TRUE(LoadSoundFile(dir.Write("sound.wav", image).c_str(), &fromFile));
    check(fromFile);
    CTestModule module;
    module.Add("SOUND", "WAVE", image);
    CDSoundData fromResource;
    ASSERT_TRUE(LoadSoundResource(module.Handle(), "SOUND", "WAVE", &fromResource));
    check(fromResource);
    EXPECT_EQ(fromResource.m_resource == nullptr, decoded);
    if (CTestModule::TracksLoads()) {
        EXPECT_EQ(module.LoadedResources(), decoded ? 0 : 1) << "the decoded sound does not need the resource";
    }
}

void ExpectDecoded(const CDSoundData& record, WORD channels, DWORD rate, const Bytes& reference)
{
    const WAVEFORMATEX& f = *record.m_format;
    EXPECT_EQ(reinterpret_cast<const BYTE*>(record.m_format), record.m_block) << "a block of its own";
    EXPECT_EQ(record.m_pcm, record.m_block + 18);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, channels);
    EXPECT_EQ(f.nSamplesPerSec, rate);
    EXPECT_EQ(f.nBlockAlign, channels * 2);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nAvgBytesPerSec, rate * channels * 2);
    ASSERT_EQ(record.m_pcmSize, reference.size());
    EXPECT_EQ(memcmp(record.m_pcm, reference.data(), reference.size()), 0);
}

// Lossy codecs are checked against libsndfile's decode of the file as
// written, lossless ones against the signal written; `tag` 0 marks a
// decoded row, any other the tag a sound kept as stored still carries.
TEST(DecodedWave, EachFormatLoadsAsLibsndfileDecodesIt)
{
    const struct {
        const char* name;
        WORD channels;
        DWORD rate;
        WORD tag;
    } cases[] = {{"ulaw.wav", 1, 8000, 0},          {"alaw.wav", 2, 8000, 0},
                 {"ms-adpcm.wav", 1, 22050, 0},     {"ima-adpcm.wav", 2, 22050, 0},
                 {"gsm610.wav", 1, 8000, 0},        {"gsm610-long.wav", 1, 8000, 0},
                 {"double.wav", 2, 44100, 0},       {"pcm12.wav", 1, 16000, 0},
                 {"pcm16-align2.wav", 2, 22050, 0}, {"mpeg3.wav", 2, 44100, 0x55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = ReadAll(Fixture(c.name));
        ASSERT_FALSE(image.empty());
        if (c.tag != 0) {
            LoadBothWays(image, false, [&](const CDSoundData& record) {
                EXPECT_EQ(record.m_format->wFormatTag, c.tag) << "kept as stored, not decoded";
                EXPECT_GT(reinterpret_cast<const BYTE*>(record.m_format), record.m_block);
            });
            continue;
        }
        const Bytes reference = ReadAll(Fixture(std::string(c.name) + ".ref"));
        ASSERT_FALSE(reference.empty());
        LoadBothWays(image, true,
                     [&](const CDSoundData& record) { ExpectDecoded(record, c.channels, c.rate, reference); });
    }
}

// Float samples keep their level: x becomes round(clamp(x, -1, 1) * 32767)
// and NaN silence, whatever the rest of the sound holds. 64-bit float, and
// 32-bit float with a wrong block alignment, go the decode route.
TEST(DecodedWave, FloatSamplesKeepTheirLevel)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* why;
        double amplitude;
        double odd;  // one sample of it, at frame 10 (0 for none)
    } cases[] = {{"-20 dBFS", 0.1, 0},     {"-60 dBFS", 0.001, 0}, {"one sample of 1e6", 0.5, 1e6},
                 {"one sample of +Inf", 0.5, inf}, {"one sample of -Inf", 0.5, -inf}, {"one NaN", 0.5, nan}};
    constexpr int kFrames = 1000;
    for (const auto& c : cases) {
        for (int bits : {64, 32}) {
            SCOPED_TRACE(std::string(c.why) + (bits == 64 ? ", 64-bit" : ", 32-bit, block align 2"));
            std::vector<double> samples;
            Bytes reference;
            for (int i = 0; i < kFrames; ++i) {
                double x = i == 10 && c.odd != 0 ? c.odd : c.amplitude * sin(2 * kPi * 441 * i / 44100.0);
                if (bits == 32)
                    x = float(x);
                samples.push_back(x);
                const double level = isnan(x) ? 0 : x > 1 ? 1 : x < -1 ? -1 : x;
                PutLittleEndian(reference, uint16_t(int16_t(lround(level * 32767))), 2);
            }
            const Bytes image = FloatWave(uint16_t(bits), samples, 44100, bits == 32 ? 2 : 0);
            LoadBothWays(image, true, [&](const CDSoundData& record) { ExpectDecoded(record, 1, 44100, reference); });
        }
    }
}

// 32-bit float kept as stored reaches the mix without a sample that is not
// finite: NaN (quiet, signalling, negative) plays as silence, +Inf and -Inf
// as full scale, and every finite sample keeps its bits, beyond full scale
// too. A clean resource is still used in place; a mended one gets a copy.
TEST(StoredFloatWave, NoSampleThatIsNotFiniteReachesTheDevice)
{
    const struct {
        uint32_t stored;
        uint32_t played;
    } samples[] = {{0x3F000000u, 0x3F000000u},  // 0.5
                   {0x40200000u, 0x40200000u},  // 2.5, beyond full scale
                   {0xC9742400u, 0xC9742400u},  // -1e6
                   {0x00000001u, 0x00000001u},  // the smallest denormal
                   {0x80000000u, 0x80000000u},  // -0
                   {0x7FC00000u, 0x00000000u},  // quiet NaN
                   {0xFFC00000u, 0x00000000u},  // negative NaN
                   {0x7F800001u, 0x00000000u},  // signalling NaN
                   {0x7F800000u, 0x3F800000u},  // +Inf
                   {0xFF800000u, 0xBF800000u}}; // -Inf
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "with samples that are not finite" : "all finite");
        Bytes data, expected;
        for (int repeat = 0; repeat < 100; ++repeat)  // a run, as a damaged file holds
            for (const auto& sample : samples) {
                if (!damaged && NotFiniteForTest(sample.stored))
                    continue;
                PutLittleEndian(data, sample.stored, 4);
                PutLittleEndian(expected, sample.played, 4);
            }
        // An odd chunk first puts the samples at an odd offset of the image.
        const Bytes image =
            RiffBuilder().Chunk("LIST", PcmBody(3)).Chunk("fmt ", FormatBody(3, 1, 44100, 32)).Chunk("data", data).Build();
        LoadBothWays(image, damaged, [&](const CDSoundData& record) {
            EXPECT_EQ(record.m_format->wFormatTag, 3) << "kept as stored";
            ASSERT_EQ(record.m_pcmSize, expected.size());
            EXPECT_EQ(memcmp(record.m_pcm, expected.data(), expected.size()), 0);
        });
    }
}

// The chunk walk's choice is what is decoded, whatever layout libsndfile
// would refuse to parse: the same samples as the plain file.
TEST(DecodedWave, UnusualLayoutsDecodeAsThePlainFile)
{
    for (const char* name : {"ulaw.wav", "ima-adpcm.wav"}) {
        SCOPED_TRACE(name);
        const Bytes plain = ReadAll(Fixture(name));
        const Bytes reference = ReadAll(Fixture(std::string(name) + ".ref"));
        ASSERT_FALSE(reference.empty());
        // The plain file's "fmt " and "data" bodies.
        Bytes format;
        Bytes samples;
        for (size_t at = 12; at + 8 <= plain.size();) {
            const uint32_t size =
                plain[at + 4] | plain[at + 5] << 8 | plain[at + 6] << 16 | uint32_t(plain[at + 7]) << 24;
            const Bytes body(plain.begin() + long(at + 8), plain.begin() + long(std::min(plain.size(), at + 8 + size)));
            if (memcmp(&plain[at], "fmt ", 4) == 0)
                format = body;
            else if (memcmp(&plain[at], "data", 4) == 0)
                samples = body;
            at += 8 + size + (size & 1);
        }
        ASSERT_FALSE(format.empty());
        ASSERT_FALSE(samples.empty());
        const WAVEFORMATEX& f = *reinterpret_cast<const WAVEFORMATEX*>(format.data());
        const Bytes other = FormatBody(1, 2, 48000, 16);
        const struct {
            const char* why;
            Bytes image;
        } layouts[] = {
            {"data before fmt", RiffBuilder().Chunk("data", samples).Chunk("fmt ", format).Build()},
            {"a second data chunk after the first",
             RiffBuilder().Chunk("fmt ", format).Chunk("data", samples).Data(64).Build()},
            {"a second fmt chunk",
             RiffBuilder().Chunk("fmt ", format).Chunk("fmt ", other).Chunk("data", samples).Build()},
        };
        for (const auto& layout : layouts) {
            SCOPED_TRACE(layout.why);
            LoadBothWays(layout.image, true, [&](const CDSoundData& record) {
                ExpectDecoded(record, f.nChannels, f.nSamplesPerSec, reference);
            });
        }
    }
}

}  // namespace
