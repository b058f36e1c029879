// The program files that the Linux file module reads, loaded here as
// Windows loads them for their resources (LoadLibraryExA as a data file):
// each sound resource plays through the engine and its loaded samples are
// those the Linux file module loaded, as pe_fixture_samples wrote them.
#include "cache/sound_lookup.h"
#include "engine/orvane.h"
#include "support/pe_fixtures.h"
#include "support/sample_digest.h"
#include "support/test_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

TEST(DataFileProgram, PlaysEachResourceWithTheSamplesOfTheLinuxFileModule)
{
    std::map<std::string, std::string> fromLinux;
    std::ifstream samples(PeFixture("samples.txt"));
    for (std::string line; std::getline(samples, line);)
        fromLinux[line.substr(0, line.find(": "))] = line.substr(line.find(": ") + 2);
    ASSERT_EQ(fromLinux.size(), std::size(kPeFixturePrograms) * std::size(kPeFixtureSounds)) << PeFixture("samples.txt");

    for (const char* program : kPeFixturePrograms) {
        HMODULE module = LoadLibraryExA(PeFixture(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << program;
        auto* engine = static_cast<COrvane*>(CreateOrvane());
        ASSERT_TRUE(engine->Initialize(TestWindowHandle()));
        for (const PeFixtureSound& sound : kPeFixtureSounds) {
            const std::string key = std::string(program) + " " + sound.type + "/" + sound.name;
            SCOPED_TRACE(key);
            EXPECT_TRUE(engine->PlayEffectResource(module, sound.name, sound.type, false));
            EXPECT_TRUE(engine->PlayBackgroundResource(module, sound.name, sound.type, false));
            // The record both plays used, from the engine's cache.
            CDSoundData* played = FindOrLoadSound(module, sound.name, engine, sound.type);
            ASSERT_NE(played, nullptr);
            EXPECT_EQ(SampleDigest(*played), fromLinux[key]);
        }
        engine->Release();
        FreeLibrary(module);
    }
}

}  // namespace
