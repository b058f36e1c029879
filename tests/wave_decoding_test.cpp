// WAVE formats the device cannot play as stored load decoded, once, into a
// 16-bit PCM record whose samples are libsndfile's own decode of the file,
// from a file and from a resource (which is freed after decoding).
#include "loading/sound_data.h"
#include "support/ogg_fixtures.h"
#include "support/test_module.h"

#include <gtest/gtest.h>

namespace {

TEST(DecodedWave, EachFormatLoadsAsLibsndfileDecodesIt)
{
    const struct {
        const char* name;
        WORD channels;
        DWORD rate;
    } cases[] = {{"ulaw.wav", 1, 8000},         {"alaw.wav", 2, 8000},      {"ms-adpcm.wav", 1, 22050},
                 {"ima-adpcm.wav", 2, 22050}, {"gsm610.wav", 1, 8000},    {"double.wav", 2, 44100},
                 {"pcm12.wav", 1, 16000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = ReadAll(Fixture(c.name));
        const Bytes reference = ReadAll(Fixture(std::string(c.name) + ".ref"));
        ASSERT_FALSE(image.empty());
        ASSERT_FALSE(reference.empty());
        auto check = [&](const CDSoundData& record) {
            const WAVEFORMATEX& f = *record.m_format;
            EXPECT_EQ(reinterpret_cast<const BYTE*>(record.m_format), record.m_block) << "a block of its own";
            EXPECT_EQ(record.m_pcm, record.m_block + 18);
            EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(f.nChannels, c.channels);
            EXPECT_EQ(f.nSamplesPerSec, c.rate);
            EXPECT_EQ(f.nBlockAlign, c.channels * 2);
            EXPECT_EQ(f.wBitsPerSample, 16);
            EXPECT_EQ(f.nAvgBytesPerSec, c.rate * c.channels * 2);
            ASSERT_EQ(record.m_pcmSize, reference.size());
            EXPECT_EQ(memcmp(record.m_pcm, reference.data(), reference.size()), 0);
        };
        CDSoundData fromFile;
        ASSERT_TRUE(LoadSoundFile(Fixture(c.name).c_str(), &fromFile));
        check(fromFile);
        CTestModule module;
        module.Add("SOUND", "WAVE", image);
        CDSoundData fromResource;
        ASSERT_TRUE(LoadSoundResource(module.Handle(), "SOUND", "WAVE", &fromResource));
        check(fromResource);
        EXPECT_EQ(fromResource.m_resource, nullptr);
        if (CTestModule::TracksLoads()) {
            EXPECT_EQ(module.LoadedResources(), 0) << "the decoded sound does not need the resource";
        }
    }
}

}  // namespace
