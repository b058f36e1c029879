// Our build of the decoder, with the loader's rules, decodes exactly the
// bytes of the system's build of the same source (Debian's libvorbisidec,
// run as a process of its own by the same rules).
#include "loading/sound_data.h"
#include "support/ogg_fixtures.h"

#include <gtest/gtest.h>

#include <stdio.h>

namespace {

TEST(SystemDecoder, DecodesTheSameBytesAsOurs)
{
    for (const char* name : {"mono22050.ogg", "stereo44100.ogg", "surround51.ogg", "damaged.ogg", "chained.ogg",
                             "chained-stereo.ogg", "false-total.ogg"}) {
        SCOPED_TRACE(name);
        const std::string path = Fixture(name);
        FILE* pipe = popen((std::string(ORVANE_SYSTEM_DECODE) + " " + path).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        Bytes theirs;
        int c;
        while ((c = fgetc(pipe)) != EOF)
            theirs.push_back(uint8_t(c));
        ASSERT_EQ(pclose(pipe), 0);
        CDSoundData record;
        ASSERT_TRUE(LoadSoundFile(path.c_str(), &record));
        ASSERT_EQ(record.m_pcmSize, theirs.size());
        EXPECT_EQ(memcmp(record.m_pcm, theirs.data(), theirs.size()), 0);
    }
}

}  // namespace
