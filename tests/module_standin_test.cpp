// The stand-in modules of systems without Windows modules.
#include "loading/sound_data.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include "platform/module_counting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Checks sound loading through modules that are not Windows ones: one kind reads a directory,
// where a subdirectory is the resource type and a file in it the resource, and the other holds
// resources added from memory. The tests build a small RIFF image or a special file, look it up
// through the resource calls or LoadSoundResource, and destroy the module at the end or, in one
// case, while a record still uses it. The last test also puts the file calls to paths that are not
// regular files.
TEST(WaveResource, DirectoryModuleFindsTypeAndNameInAnyCase)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() + "/Wave");
    Bytes image = RiffBuilder().Fmt().Data(64).Build();
    dir.Write("Wave/Click", image);
    HMODULE module = OrvaneOpenDirectoryModule(dir.Path().c_str());
    ASSERT_NE(module, nullptr);
    {
        // The inner scope ends the records before the count below, because a record holds its
        // resource until it is destroyed.
        CDSoundData record;
        ASSERT_TRUE(LoadSoundResource(module, "CLICK", "WAVE", &record));
        EXPECT_EQ(record.m_pcmSize, 64u);
        CDSoundData outside;
        // This path leads back to the file that exists, so the failure comes from refusing a path
        // as a name, not from a missing file.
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
    // The samples start at 44: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk
    // header.
    EXPECT_EQ(record.m_pcm[0], image[44]) << "still readable; freed with the record";
    EXPECT_FALSE(OrvaneAddModuleResource(nullptr, "A", "WAVE", image.data(), image.size()));
}

// As on Windows, a number below 0x10000 is the resource named "#n", whether
// it is added or looked for by number or by text.
TEST(MemoryModule, ANumberIsTheResourceNamedHashN)
{
    Bytes image = RiffBuilder().Fmt().Data(16).Build();
    HMODULE module = OrvaneCreateMemoryModule();
    ASSERT_TRUE(OrvaneAddModuleResource(module, MAKEINTRESOURCEA(3), RT_RCDATA, image.data(), image.size()));
    // RT_RCDATA is number 10, so "#10" names the same type as the line above.
    ASSERT_TRUE(OrvaneAddModuleResource(module, "#4", "#10", image.data(), image.size()));
    for (int number : {3, 4}) {
        const std::string text = "#" + std::to_string(number);
        HRSRC byNumber = FindResourceA(module, MAKEINTRESOURCEA(number), RT_RCDATA);
        EXPECT_NE(byNumber, nullptr) << text;
        // Comparing handles shows that both spellings reach one entry, not merely that each finds
        // something.
        EXPECT_EQ(FindResourceA(module, text.c_str(), "#10"), byNumber) << text;
    }
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(3), "WAVE"), nullptr);
    EXPECT_EQ(FindResourceA(module, "3", RT_RCDATA), nullptr) << "the text \"3\" is another name";
    OrvaneDestroyModule(module);
}

// A FIFO without a writer, or a device, would block or never end a read:
// the file calls refuse anything but a regular file, at once.
TEST(FileLayer, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() + "/WAVE");
    const std::string fifo = dir.Path() + "/WAVE/pipe.wav";
    // Mode 0600 lets the owner read, so permissions do not explain the refusal.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
        CDSoundData record;
        EXPECT_FALSE(LoadSoundFile(path.c_str(), &record)) << path;
        // Asked directly as well, since LoadSoundFile would also fail on a file that opened but
        // held no sound.
        EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE)
            << path;
    }
    HMODULE module = OrvaneOpenDirectoryModule(dir.Path().c_str());
    CDSoundData record;
    EXPECT_FALSE(LoadSoundResource(module, "pipe.wav", "WAVE", &record));
    OrvaneDestroyModule(module);
}

}  // namespace
