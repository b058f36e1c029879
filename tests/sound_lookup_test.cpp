// The sound cache: what shares a record and what does not.
#include "cache/sound_lookup.h"
#include "cache/ui_hash.h"
#include "engine/orvane.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include "support/test_module.h"

#include <gtest/gtest.h>

#include <inttypes.h>
#include <stdio.h>

#include <string>

namespace {

// Offers the same wave bytes as a file and as a resource in two modules, so whether two lookups
// share a record depends on their keys and not on the audio.
class SoundLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wave = RiffBuilder().Fmt().Data(32).Build();
        m_path = m_dir.Write("boom.wav", m_wave);
        m_module.Add("CLICK", "WAVE", m_wave);
        m_other.Add("CLICK", "WAVE", m_wave);
    }

    // Runs before the members are destroyed, so the temp folder and both modules still exist while
    // the sounds go.
    void TearDown() override { m_engine.DestroySounds(); }

    CDSoundData* File(const std::string& path) { return FindOrLoadSound(nullptr, path.c_str(), &m_engine, nullptr); }

    CDSoundData* Resource(CTestModule& module, const char* name, const char* type)
    {
        // The type text sits in a buffer that ends with this call, so a later lookup can match
        // only by the text, not by the pointer.
        char typeBuffer[kTextBufferSize] = {};
        FormatText(typeBuffer, kTextBufferSize, "%s", type);
        return FindOrLoadSound(module.Handle(), name, &m_engine, typeBuffer);
    }

    TempDir m_dir;
    Bytes m_wave;
    std::string m_path;
    CTestModule m_module;
    CTestModule m_other;
    COrvane m_engine;
};

TEST_F(SoundLookup, SameNameFindsTheSameRecordWithoutTouchingTheFile)
{
    CDSoundData* first = File(m_path);
    ASSERT_NE(first, nullptr);
    // With the file gone, the second lookup can succeed only from the cached record.
    ASSERT_EQ(remove(m_path.c_str()), 0);
    EXPECT_EQ(File(m_path), first);
    EXPECT_EQ(m_engine.m_sounds.GetSize(), 1);
    // A fresh record holds 0xFFFFFFFF in its hashes; another value shows that the key was stored.
    EXPECT_NE(first->m_keyHash[0], 0xFFFFFFFFu);
}

TEST_F(SoundLookup, KeysThatDifferShareNothing)
{
    // Each name reaches the same bytes but makes its own key.
    const std::string dir = m_dir.Path();
    // Paths are not normalised, and "click" loads the resource named "CLICK" but hashes
    // differently. The two modules differ in the handle written into the key.
    CDSoundData* records[] = {
        File(m_path),
        File(dir + "//boom.wav"),
        File(dir + "/./boom.wav"),
        Resource(m_module, "CLICK", "WAVE"),
        Resource(m_module, "click", "WAVE"),
        Resource(m_other, "CLICK", "WAVE"),
    };
    for (size_t i = 0; i < std::size(records); ++i) {
        ASSERT_NE(records[i], nullptr) << i;
        // Compares each record with those before it, 15 pairs for six records.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(records[i], records[j]) << i << " and " << j;
    }
    EXPECT_EQ(m_engine.m_sounds.GetSize(), int(std::size(records)));
}

TEST_F(SoundLookup, FileAndResourceOfTheSameTextAreSeparate)
{
    // The resource is named with the file's full path, so only the rest of the key tells them
    // apart: DSF_<path> against DSH_<module>_<path>_WAVE.
    m_module.Add(m_path, "WAVE", m_wave);
    CDSoundData* file = File(m_path);
    CDSoundData* resource = Resource(m_module, m_path.c_str(), "WAVE");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(resource, nullptr);
    EXPECT_NE(file, resource);
}

TEST_F(SoundLookup, NameAndTypeJoinedByUnderscoreCanShareAKey)
{
    m_module.Add("A_B", "WAVE", m_wave);
    CDSoundData* first = Resource(m_module, "A_B", "WAVE");
    ASSERT_NE(first, nullptr);
    // The module has no resource "A" of type "B_WAVE", so a non-null result can come only from the
    // record cached for "A_B".
    EXPECT_EQ(Resource(m_module, "A", "B_WAVE"), first) << "same key DSH_<module>_A_B_WAVE";
}

TEST_F(SoundLookup, FailedLoadLeavesNoTraceAndIsRetried)
{
    // These seven bytes are no WAVE image, so the load fails although the file exists.
    std::string path = m_dir.Write("late.wav", {'n', 'o', 't', ' ', 'y', 'e', 't'});
    EXPECT_EQ(File(path), nullptr);
    EXPECT_EQ(m_engine.m_sounds.GetSize(), 0);
    m_dir.Write("late.wav", m_wave);
    EXPECT_NE(File(path), nullptr) << "the loader runs again";
    EXPECT_EQ(Resource(m_module, "ABSENT", "WAVE"), nullptr);
    // The one record is the retried file; the absent resource added none.
    EXPECT_EQ(m_engine.m_sounds.GetSize(), 1);
}

TEST_F(SoundLookup, EmptyOrOversizedNamesLoadNothing)
{
    EXPECT_EQ(FindOrLoadSound(nullptr, nullptr, &m_engine, nullptr), nullptr);
    EXPECT_EQ(FindOrLoadSound(nullptr, "", &m_engine, nullptr), nullptr);
    EXPECT_EQ(Resource(m_module, "", "WAVE"), nullptr);

    // "DSF_" + 255 characters is the longest key; one more and the key would
    // be cut into another sound's name.
    std::string folder = m_dir.Path() + "/";
    // "DSF_" and 255 characters make 259, which with the terminating zero fill 260 bytes. The
    // folder with its slash may take at most 251 characters, or the unsigned subtraction would
    // wrap.
    std::string longest = folder + std::string(255 - folder.size() - 4, 'x') + ".wav";
    ASSERT_EQ(longest.size(), 255u);
    m_dir.Write(longest.substr(folder.size()), m_wave);
    EXPECT_NE(File(longest), nullptr);
    std::string tooLong = folder + std::string(256 - folder.size() - 4, 'x') + ".wav";
    // The file is written, so the null below comes from the length of its name and not from a
    // missing file.
    m_dir.Write(tooLong.substr(folder.size()), m_wave);
    EXPECT_EQ(File(tooLong), nullptr);
    EXPECT_EQ(m_engine.m_sounds.GetSize(), 1);
}

// A record is found by all three hashes of exactly its key text, and by
// nothing else: records planted with hashes of chosen texts show which.
TEST_F(SoundLookup, ARecordIsFoundByTheThreeHashesOfItsKeyText)
{
    // The AND is all ones only if each of the three hashes is.
    EXPECT_EQ(CDSoundData().m_keyHash[0] & CDSoundData().m_keyHash[1] & CDSoundData().m_keyHash[2], 0xFFFFFFFFu)
        << "a fresh record carries no key";
    const CUIHash& hash = CUIHash::Instance();
    // Adds a record under the hashes of a chosen key without loading anything. A wrongKind of 0 to
    // 2 puts that one hash off by one; -1 leaves all three right.
    auto plant = [&](const std::string& key, int wrongKind) {
        auto* record = new CDSoundData;
        for (int kind = 0; kind < 3; ++kind)
            record->m_keyHash[kind] = hash.HashString(kind, key.c_str()) + (kind == wrongKind ? 1 : 0);
        m_engine.m_sounds.Add(record);
        return record;
    };
    const std::string absent = m_dir.Path() + "/absent.wav";  // loading it would fail
    // Each of the three records has a different hash wrong, so skipping the comparison of any one
    // kind would return one of them.
    for (int wrong = 0; wrong < 3; ++wrong)
        plant("DSF_" + absent, wrong);
    plant("DSH_" + absent, -1);
    EXPECT_EQ(File(absent), nullptr) << "two hashes of three, or another prefix, are no match";
    CDSoundData* planted = plant("DSF_" + absent, -1);
    // No file exists at this path, so the result proves that the planted record was matched.
    EXPECT_EQ(File(absent), planted);

    char module[32];
    snprintf(module, sizeof module, "%" PRIuPTR, reinterpret_cast<uintptr_t>(m_module.Handle()));
    CDSoundData* resource = plant(std::string("DSH_") + module + "_GONE_WAVE", -1);
    EXPECT_EQ(Resource(m_module, "GONE", "WAVE"), resource) << "the resource key: module, name, type";
    EXPECT_EQ(Resource(m_module, "GONE", "OGG"), nullptr);
}

// The key holds the handle's whole value in decimal, on every C runtime.
TEST(SoundKey, HoldsTheModuleHandlesValueInDecimal)
{
    // The handle is held in 64 bits so that the table also compiles where pointers have 32.
    // 0x100000000 is the first value that would come out as 0 if cut to 32 bits.
    struct Case {
        uint64_t handle;
        const char* key;
    } cases[] = {
        {0, "DSH_0_CLICK_WAVE"},
        {0x400000, "DSH_4194304_CLICK_WAVE"},
        {0xFFFFFFFFu, "DSH_4294967295_CLICK_WAVE"},
        {0x100000000ull, "DSH_4294967296_CLICK_WAVE"},
        {0x7FFB12340000ull, "DSH_140716318916608_CLICK_WAVE"},
        {0xFFFFFFFFFFFFFFFFull, "DSH_18446744073709551615_CLICK_WAVE"},
    };
    for (const Case& c : cases) {
        if (c.handle > UINTPTR_MAX)
            continue;  // no such handle on a 32-bit system
        char key[kTextBufferSize];
        HMODULE module = reinterpret_cast<HMODULE>(uintptr_t(c.handle));
        // The return value is the key's length without its terminating zero.
        EXPECT_EQ(FormatSoundKey(key, module, "CLICK", "WAVE"), int(strlen(c.key)));
        EXPECT_STREQ(key, c.key);
    }
    char key[kTextBufferSize];
    // The module is null here as in the first case, which gave DSH_0_; the null type makes this a
    // file key. Its length is 4 + 11 = 15.
    EXPECT_EQ(FormatSoundKey(key, nullptr, "C:\\boom.wav", nullptr), 15);
    EXPECT_STREQ(key, "DSF_C:\\boom.wav");
}

// A name or type below 0x10000 is the resource named "#n": it plays, as an
// effect and as the background, and is the same cached sound as its text.
TEST(NumberedResource, PlaysAndIsTheSameSoundAsItsHashText)
{
    const Bytes wave = RiffBuilder().Fmt().Data(32).Build();
    CTestModule module;
    module.Add("#1", "WAVE", wave);
    module.Add("CLICK", "#10", wave);
    module.Add("#7", "#10", wave);
    // Declared before the engine, so it is destroyed after it.
    CTestDevice device;
    COrvane engine;
    ASSERT_TRUE(engine.Initialize(TestWindowHandle()));
    // The first pair is what the caller passes, a number carried in the pointer or a null type;
    // the second is the text it must equal. A null type stands for "WAVE".
    struct Case {
        LPCSTR name;
        LPCSTR type;
        const char* nameText;
        const char* typeText;
    } cases[] = {
        {MAKEINTRESOURCEA(1), nullptr, "#1", "WAVE"},
        {"CLICK", RT_RCDATA, "CLICK", "#10"},
        {MAKEINTRESOURCEA(7), reinterpret_cast<LPCSTR>(10), "#7", "#10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nameText) + " of type " + c.typeText);
        const int before = engine.m_sounds.GetSize();
        EXPECT_TRUE(engine.PlayEffectResource(module.Handle(), c.name, c.type, false));
        EXPECT_TRUE(engine.PlayBackgroundResource(module.Handle(), c.name, c.type, false));
        EXPECT_TRUE(engine.PlayEffectResource(module.Handle(), c.nameText, c.typeText, false));
        ASSERT_EQ(engine.m_sounds.GetSize(), before + 1) << "one sound, by number and by text";
        // Records are appended, so the old count is the index of the new one.
        CDSoundData* played = engine.m_sounds.GetAt(before);
        EXPECT_EQ(FindOrLoadSound(module.Handle(), c.name, &engine, c.type != nullptr ? c.type : "WAVE"), played);
        char key[kTextBufferSize];
        FormatSoundKey(key, module.Handle(), c.nameText, c.typeText);
        EXPECT_EQ(played->m_keyHash[0], CUIHash::Instance().HashString(0, key)) << "the key holds the text";
    }
    // No "#2" was added, and "#1" exists only as WAVE, so a wrong number or a wrong type must
    // fail.
    EXPECT_FALSE(engine.PlayEffectResource(module.Handle(), MAKEINTRESOURCEA(2), nullptr, false));
    EXPECT_FALSE(engine.PlayBackgroundResource(module.Handle(), MAKEINTRESOURCEA(1), RT_RCDATA, false));
    engine.DestroySounds();
}

TEST(FormatText, NeverWritesPastItsBufferAndReportsCutText)
{
    // The 16 bytes past the size passed on are a guard: a '#' changed there would show a write
    // beyond the end.
    char buffer[kTextBufferSize + 16];
    memset(buffer, '#', sizeof buffer);
    std::string fits(259, 'a');
    EXPECT_EQ(FormatText(buffer, kTextBufferSize, "%s", fits.c_str()), 259);
    EXPECT_EQ(std::string(buffer), fits);

    // Filled again so that the zero checked below cannot be left over from the first call.
    memset(buffer, '#', sizeof buffer);
    std::string cut(400, 'b');
    // Cut text gives a negative result, yet the last byte inside the buffer is still the
    // terminating zero.
    EXPECT_LT(FormatText(buffer, kTextBufferSize, "%s", cut.c_str()), 0);
    EXPECT_EQ(buffer[kTextBufferSize - 1], '\0');
    EXPECT_EQ(buffer[kTextBufferSize], '#');

    // 4 + 7 + 1 + 5 + 1 + 4 = 22 characters, the same key as for handle 0x400000 above.
    EXPECT_EQ(FormatText(buffer, kTextBufferSize, "DSH_%u_%s_%s", 4194304u, "CLICK", "WAVE"), 22);
    EXPECT_STREQ(buffer, "DSH_4194304_CLICK_WAVE");
}

}  // namespace
