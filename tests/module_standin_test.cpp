// The stand-in modules of systems without Windows modules.
#include "loading/sound_data.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include "platform/module_counting.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(WaveResource, DirectoryModuleFindsTypeAndNameInAnyCase)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() + "/Wave");
    Bytes image = RiffBuilder().Fmt().Data(64).Build();
    dir.Write("Wave/Click", image);
    HMODULE module = OrvaneOpenDirectoryModule(dir.Path().c_str());
    ASSERT_NE(module, nullptr);
    {
        CDSoundData record;
        ASSERT_TRUE(LoadSoundResource(module, "CLICK", "WAVE", &record));
        EXPECT_EQ(record.m_pcmSize, 64u);
        CDSoundData outside;
        EXPECT_FALSE(LoadSoundResource(module, "../Wave/Click", "WAVE", &outside));
        EXPECT_FALSE(LoadSoundResource(module, "Click", ".", &outside));
    }
    EXPECT_EQ(OrvaneCountLoadedResources(module), 0);
    OrvaneDestroyModule(module);
    EXPECT_EQ(OrvaneOpenDirectoryModule((dir.Path() + "/absent").c_str()), nullptr);
}

TEST(MemoryModule, ResourcesStayValidUntilFreedAfterTheModuleIsDestroyed)
{
    Bytes image = RiffBuilder().Fmt().Data(16).Build();
    HMODULE module = OrvaneCreateMemoryModule();
    ASSERT_TRUE(OrvaneAddModuleResource(module, "Click", "Wave", image.data(), image.size()));
    CDSoundData record;
    ASSERT_TRUE(LoadSoundResource(module, "CLICK", "wave", &record));
    OrvaneDestroyModule(module);
    EXPECT_EQ(record.m_pcmSize, 16u);
    EXPECT_EQ(record.m_pcm[0], image[44]) << "still readable; freed with the record";
    EXPECT_FALSE(OrvaneAddModuleResource(nullptr, "A", "WAVE", image.data(), image.size()));
}

}  // namespace
