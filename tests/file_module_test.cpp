// Modules over a Windows program's file: the resources of tool-built files
// play as the same bytes in a memory module do, and damaged or crafted files
// are refused without a read outside them.
#include "support/loopback_engine.h"
#include "support/ogg_fixtures.h"
#include "support/pe_builder.h"
#include "support/pe_fixtures.h"
#include "tools/resource_argument.h"

#include "loading/sound_data.h"
#include "platform/module_counting.h"
#include "platform/pe_module.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// What one engine renders of a sound played once as an effect and once as
// the background, from the module.
std::vector<float> RenderResource(HMODULE module, const char* name, const char* type)
{
    // The loopback choice has to be in place before the engine is created, and it is reset only
    // after Release.
    OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
    IOrvane* engine = CreateOrvane();
    std::vector<float> out(2 * 30000);
    // Both plays start before the one render, so the result is the mix of the two: 60000 floats,
    // which are 30000 stereo frames. Any failure gives an empty vector, which callers can tell
    // from silence.
    if (engine->Initialize(TestWindow()) && engine->PlayEffectResource(module, name, type, false) &&
        engine->PlayBackgroundResource(module, name, type, false))
        OrvaneRenderEngine(engine, out.data(), DWORD(out.size() / 2));
    else
        out.clear();
    engine->Release();
    OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
    return out;
}

TEST(FileModule, EachToolBuiltResourcePlaysAsTheSameBytesInAMemoryModule)
{
    for (const char* program : kPeFixturePrograms) {
        HMODULE file = OrvaneOpenFileModule(PeFixture(program).c_str());
        ASSERT_NE(file, nullptr) << program;
        for (const PeFixtureSound& sound : kPeFixtureSounds) {
            SCOPED_TRACE(std::string(program) + " " + sound.type + "/" + sound.name);
            const Bytes bytes = ReadAll(PeFixture(sound.file));
            ASSERT_FALSE(bytes.empty());
            // The memory module holds the fixture's bytes under the same name and type, so both
            // renders make identical calls and differ only in where the bytes come from.
            HMODULE memory = OrvaneCreateMemoryModule();
            ASSERT_TRUE(OrvaneAddModuleResource(memory, sound.name, sound.type, bytes.data(), bytes.size()));
            const std::vector<float> expected = RenderResource(memory, sound.name, sound.type);
            // Without this check two failed renders would compare equal, both being empty.
            ASSERT_FALSE(expected.empty());
            // The floats are compared exactly: the same bytes at the same rate leave no room for a
            // tolerance.
            EXPECT_EQ(RenderResource(file, sound.name, sound.type), expected);
            OrvaneDestroyModule(memory);
        }
        // Each render released its engine, so no resource of the file may still be loaded here.
        // This has to be asked before the module is destroyed.
        EXPECT_EQ(OrvaneCountLoadedResources(file), 0);
        OrvaneDestroyModule(file);
    }
}

TEST(FileModule, NamesAndTypesAreFoundAsWindowsFindsThem)
{
    HMODULE module = OrvaneOpenFileModule(PeFixture("sounds64.exe").c_str());
    ASSERT_NE(module, nullptr);
    const struct {
        const char* name;
        const char* type;
        bool found;
    } cases[] = {
        {"click", "wave", true},     // string names and types: ASCII case ignored
        {"CLICK", "Wave", true},
        {"#7", "OGG", true},         // a numeric name
        {"#0007", "ogg", true},      // leading zeros are still the id
        {"music", "#10", true},      // a numeric type (RT_RCDATA)
        {"#300", "#10", true},
        {"7", "OGG", false},         // without "#" a number is a string name
        {"MUSIC", "10", false},
        {"MUSIC", "RCDATA", false},  // the type's id, not its script keyword
        {"#65836", "#10", false},    // 300 + 0x10000: ids are 16-bit
        {"#", "OGG", false},
        {"#7x", "OGG", false},
        {"", "WAVE", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindResourceA(module, c.name, c.type) != nullptr, c.found) << c.type << "/" << c.name;
    // The handles themselves are compared, not the bytes behind them: both spellings stand for id
    // 7 and must lead to the same entry.
    EXPECT_EQ(FindResourceA(module, "#7", "OGG"), FindResourceA(module, "#007", "OGG")) << "read once";
    const Bytes bytes = ReadAll(PeFixture("click.wav"));
    // A file's module takes no additions. The bytes are those of a real sound, so the refusal
    // can't be put down to bad data.
    EXPECT_FALSE(OrvaneAddModuleResource(module, "Extra", "WAVE", bytes.data(), bytes.size()));
    OrvaneDestroyModule(module);
}

// A string name that reads "#5" is no id: "#5" finds only the numeric name
// 5, as FindResourceA does.
TEST(FileModule, AStringReadingLikeAnIdIsNoId)
{
    // The two sounds differ in length and content, so the check below can tell which of them was
    // loaded.
    const Bytes stringNamed = RiffBuilder().Fmt().Data(64).Build();
    const Bytes idNamed = RiffBuilder().Fmt().Data(32, 9).Build();
    TempDir dir;
    for (bool withId : {false, true}) {
        SCOPED_TRACE(withId ? "beside the id" : "alone");
        // In this list "#5" stands for the numeric id, so the string is built as "X5" first and
        // its first character is patched in the finished file.
        std::vector<PeResource> resources = {{"WAVE", "X5", stringNamed}};
        if (withId)
            resources.push_back({"WAVE", "#5", idNamed});
        Bytes file = BuildPe(false, resources);
        // Resource names are stored as UTF-16, low byte first, so "X5" is the bytes 58 00 35 00.
        // Overwriting the first of them turns the string into "#5" without changing its length or
        // any offset.
        const uint8_t x5[] = {'X', 0, '5', 0};
        auto at = std::search(file.begin(), file.end(), std::begin(x5), std::end(x5));
        ASSERT_NE(at, file.end());
        *at = '#';
        HMODULE module = OrvaneOpenFileModule(dir.Write("named.dll", file).c_str());
        ASSERT_NE(module, nullptr);
        CDSoundData record;
        // Alone, the string must not answer to "#5", so loading fails. With the id beside it,
        // loading succeeds and must give the id's sound.
        ASSERT_EQ(LoadSoundResource(module, "#5", "WAVE", &record), withId);
        if (withId) {
            // The samples start at byte 44: 12 bytes of RIFF header, 24 of format chunk and 8 of
            // data chunk header.
            EXPECT_EQ(Bytes(record.m_pcm, record.m_pcm + record.m_pcmSize), Bytes(idNamed.begin() + 44, idNamed.end()));
        }
        OrvaneDestroyModule(module);
    }
}

TEST(FileModule, ResourcesStayValidUntilFreedAfterTheModuleIsDestroyed)
{
    HMODULE module = OrvaneOpenFileModule(PeFixture("sounds32.dll").c_str());
    ASSERT_NE(module, nullptr);
    const Bytes expected = ReadAll(PeFixture("hit.wav"));
    HRSRC found = FindResourceA(module, "#300", "#10");
    ASSERT_NE(found, nullptr);
    // The size is asserted because the comparison below reads that many bytes through the locked
    // pointer.
    ASSERT_EQ(SizeofResource(module, found), expected.size());
    HGLOBAL loaded = LoadResource(module, found);
    // The module goes while one resource is still loaded. The pointer is taken only afterwards, so
    // the bytes have to live until FreeResource, not just until the module ends.
    OrvaneDestroyModule(module);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    EXPECT_EQ(Bytes(bytes, bytes + expected.size()), expected);
    EXPECT_TRUE(FreeResource(loaded));
    EXPECT_EQ(FindResourceA(module, "#300", "#10"), nullptr) << "the module is gone";
}

TEST(FileModule, ListsTheResourcesOfAToolBuiltFile)
{
    for (const char* program : kPeFixturePrograms) {
        std::vector<CPeResource> listed;
        ASSERT_TRUE(ListPeResources(PeFixture(program).c_str(), listed)) << program;
        // The equal count, together with finding each fixture below, shows that the listing has
        // neither gaps nor extra entries.
        ASSERT_EQ(listed.size(), std::size(kPeFixtureSounds)) << program;
        for (const PeFixtureSound& sound : kPeFixtureSounds) {
            // Type and name are compared without regard to case, since the stored spelling may
            // differ from the fixture table's.
            auto match = std::find_if(listed.begin(), listed.end(), [&](const CPeResource& r) {
                return strcasecmp(r.m_type.c_str(), sound.type) == 0 && strcasecmp(r.m_name.c_str(), sound.name) == 0;
            });
            ASSERT_NE(match, listed.end()) << program << " " << sound.name;
            EXPECT_EQ(match->m_size, ReadAll(PeFixture(sound.file)).size());
        }
    }
    // A WAV file is readable but is no program, so listing must report failure rather than success
    // with an empty list.
    std::vector<CPeResource> none;
    EXPECT_FALSE(ListPeResources(PeFixture("click.wav").c_str(), none));
}

TEST(FileModule, RefusesWhatIsNoRegularFileWithoutBlocking)
{
    TempDir dir;
    const std::string fifo = dir.Path() + "/program.exe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, which would hang the test here, and
    // /dev/zero has no end to read to. A directory can be opened but not read as a file.
    for (const std::string& path : {fifo, dir.Path(), std::string("/dev/zero"), dir.Path() + "/absent.exe"})
        EXPECT_EQ(OrvaneOpenFileModule(path.c_str()), nullptr) << path;
    EXPECT_EQ(OrvaneOpenFileModule(nullptr), nullptr);
}

// Crafted files: one structure of a small built file damaged each.
enum class Outcome { NullModule, NotFound, Found };

// One damage and what must come of it. NullModule means that opening fails, NotFound that the file
// opens but CLICK can't be had, and Found that CLICK still loads with its original samples.
struct Crafted {
    const char* mutation;
    std::function<void(Bytes&, const PeLayout&)> apply;
    Outcome outcome;
    const char* why;
};

TEST(FileModule, CraftedFilesAreRefusedCleanly)
{
    const Bytes click = RiffBuilder().Fmt().Data(64).Build();
    const Bytes other = RiffBuilder().Fmt().Data(32, 9).Build();
    // One string type and one numeric type give the root two entries, so a case can damage either
    // or make one point at the other's table.
    const std::vector<PeResource> resources = {{"WAVE", "CLICK", click}, {"#10", "#5", other}};
    // A table is a 16-byte header, with its two entry counts at 12 and 14, followed by 8-byte
    // entries of id or name, then offset. The WAVE entry is therefore at 16 with its offset at 20,
    // and the numeric type's is at 24 with its offset at 28. The top bit of an offset marks a
    // subdirectory.
    const size_t firstRoot = 16;  // the root's first entry
    const Crafted cases[] = {
        {"none", [](Bytes&, const PeLayout&) {}, Outcome::Found, "the intact file"},
        {"no MZ", [](Bytes& f, const PeLayout&) { f[0] = 'X'; }, Outcome::NullModule, "not a program file"},
        {"PE offset past the end", [](Bytes& f, const PeLayout&) { PutAt(f, 0x3C, 0xFFFFFFF0u, 4); },
         Outcome::NullModule, "the offset would wrap a 32-bit sum"},
        {"no PE signature", [](Bytes& f, const PeLayout& l) { f[l.peHeader + 1] = 'X'; }, Outcome::NullModule,
         "a DOS program"},
        {"optional header past the end", [](Bytes& f, const PeLayout& l) { PutAt(f, l.peHeader + 20, 0xFFFF, 2); },
         Outcome::NullModule, "its size is checked against the file"},
        {"unknown magic", [](Bytes& f, const PeLayout& l) { PutAt(f, l.optionalHeader, 0x107, 2); },
         Outcome::NullModule, "neither PE32 nor PE32+"},
        {"directory count that wraps",
         [](Bytes& f, const PeLayout& l) { PutAt(f, l.resourceEntry - 2 * 8 - 4, 0xFFFFFFFFu, 4); },
         Outcome::NullModule, "8 times the count would wrap"},
        {"no resource directory", [](Bytes& f, const PeLayout& l) { PutAt(f, l.resourceEntry - 2 * 8 - 4, 2, 4); },
         Outcome::NotFound, "a program without resources opens with none"},
        {"section table past the end", [](Bytes& f, const PeLayout& l) { PutAt(f, l.peHeader + 6, 0xFFFF, 2); },
         Outcome::NullModule, "65535 sections of 40 bytes are not in the file"},
        {"section stored past the end", [](Bytes& f, const PeLayout& l) { PutAt(f, l.sectionHeader + 20, 0x7FFFFFF0, 4); },
         Outcome::NullModule, "the directory's address maps to no bytes of the file"},
        {"section size that wraps",
         [](Bytes& f, const PeLayout& l) {
             // With a virtual size of 0 the stored size decides the section's extent. Read
             // literally, 0 would leave nothing inside the section and CLICK could not be found.
             PutAt(f, l.sectionHeader + 8, 0, 4);
             // Added to a file offset in 32 bits this wraps: 0x400 + 0xFFFFFFFF gives 0x3FF, an
             // end before the start.
             PutAt(f, l.sectionHeader + 16, 0xFFFFFFFFu, 4);
         },
         Outcome::Found, "clipped to the file, which holds everything"},
        {"directory address in no section", [](Bytes& f, const PeLayout& l) { PutAt(f, l.resourceEntry, 0x9000, 4); },
         Outcome::NullModule, "the address maps nowhere"},
        {"directory size 0", [](Bytes& f, const PeLayout& l) { PutAt(f, l.resourceEntry + 4, 0, 4); },
         Outcome::NullModule, "not even the root fits"},
        {"root count past the directory",
         [](Bytes& f, const PeLayout& l) {
             // The named and the numeric count are both raised. Their sum needs more than 16 bits,
             // and at 8 bytes an entry it asks for 1048560 bytes.
             PutAt(f, l.root + 12, 0xFFFF, 2);
             PutAt(f, l.root + 14, 0xFFFF, 2);
         },
         Outcome::NullModule, "131070 entries are not in it"},
        {"a type that points to the root", [&](Bytes& f, const PeLayout& l) { PutAt(f, l.root + firstRoot + 4, 0x80000000u, 4); },
         Outcome::NullModule, "a loop"},
        {"two types sharing a table",
         [&](Bytes& f, const PeLayout& l) { PutAt(f, l.root + firstRoot + 12, GetAt(f, l.root + firstRoot + 4, 4), 4); },
         Outcome::NullModule, "a shared table would let a small file list a vast tree"},
        {"a language that is a directory",
         [](Bytes& f, const PeLayout& l) {
             // Offset 20 of a language table is its first entry's target. With the top bit set it
             // claims to be another directory, here at the second resource's data entry, so this
             // is extra depth and not a loop.
             PutAt(f, l.languageTables[0] + 20, 0x80000000u | uint32_t(l.dataEntries[1] - l.root), 4);
         },
         Outcome::NullModule, "a fourth level"},
        {"a language table that points to itself",
         [](Bytes& f, const PeLayout& l) {
             // The same field now leads back to its own table, so a reader that simply followed
             // subdirectories would never finish.
             PutAt(f, l.languageTables[0] + 20, 0x80000000u | uint32_t(l.languageTables[0] - l.root), 4);
         },
         Outcome::NullModule, "a loop at the third level"},
        {"a type that is data", [&](Bytes& f, const PeLayout& l) { f[l.root + firstRoot + 7] &= 0x7F; },
         Outcome::NullModule, "the tree has three levels of tables"},
        {"name length past the end", [](Bytes& f, const PeLayout& l) { PutAt(f, l.names[0], 0xFFFF, 2); },
         Outcome::NullModule, "the string is not in the directory"},
        {"name offset past the end", [&](Bytes& f, const PeLayout& l) { PutAt(f, l.root + firstRoot, 0xFFFFFFF0u, 4); },
         Outcome::NullModule, "the string is not in the directory"},
        {"numeric id above 16 bits", [&](Bytes& f, const PeLayout& l) { PutAt(f, l.root + firstRoot + 8, 0x1000A, 4); },
         Outcome::NullModule, "ids are 16-bit"},
        {"data entry past the directory", [](Bytes& f, const PeLayout& l) { PutAt(f, l.languageTables[0] + 20, 0x7FFFFFF0, 4); },
         Outcome::NullModule, "the entry is not in the directory"},
        {"data address past the section", [](Bytes& f, const PeLayout& l) { PutAt(f, l.dataEntries[0], 0x7FFFFFF0, 4); },
         Outcome::NotFound, "its bytes are nowhere in the file"},
        {"data size that wraps", [](Bytes& f, const PeLayout& l) { PutAt(f, l.dataEntries[0] + 4, 0xFFFFFFFFu, 4); },
         Outcome::NotFound, "address plus size would wrap"},
        {"data size past the file", [](Bytes& f, const PeLayout& l) { PutAt(f, l.dataEntries[0] + 4, 0x100000, 4); },
         Outcome::NotFound, "the file is smaller"},
        {"an empty language table", [](Bytes& f, const PeLayout& l) { PutAt(f, l.languageTables[0] + 14, 0, 2); },
         Outcome::NotFound, "a name without data"},
        {"data past the section's virtual size",
         [](Bytes& f, const PeLayout& l) { PutAt(f, l.sectionHeader + 8, uint32_t(l.data[0] - l.root), 4); },
         Outcome::NotFound, "the loader maps no more of the section than its virtual size"},
        {"data running past its section into bytes that follow",
         [](Bytes& f, const PeLayout& l) {
             // The new size ends 16 bytes beyond the old end of the file, and has to be worked out
             // before the file grows.
             PutAt(f, l.dataEntries[0] + 4, uint32_t(f.size() - l.data[0] + 16), 4);
             // With 64 bytes appended, the whole range lies inside the file. A check against the
             // file's size alone would accept it, so only the section's bound can refuse it.
             f.insert(f.end(), 64, 0x52);
         },
         Outcome::NotFound, "bytes after the section are no part of it"},
        {"data in a second section whose raw data pointer is 0",
         [](Bytes& f, const PeLayout& l) {
             // The section count becomes 2. Section headers are 40 bytes each, so the second one
             // is written directly after the first.
             PutAt(f, l.peHeader + 6, 2, 2);
             const size_t second = l.sectionHeader + 40;
             PutAt(f, second + 8, 0x1000, 4);   // virtual size
             PutAt(f, second + 12, 0x8000, 4);  // address
             PutAt(f, second + 16, 0x200, 4);   // stored size
             PutAt(f, second + 20, 0, 4);       // no stored bytes: zero-filled
             // CLICK's data now starts at the second section's address. Taken as an ordinary file
             // offset, a raw pointer of 0 would map it to byte 0, the MZ header.
             PutAt(f, l.dataEntries[0], 0x8000, 4);
         },
         Outcome::NotFound, "such a section is zeros, never the file's headers"},
        {"cut inside the data", [](Bytes& f, const PeLayout& l) { f.resize(l.data[0] + 10); },
         Outcome::NotFound, "the section is clipped to the file; the bytes are not all there"},
        {"cut inside the directory", [](Bytes& f, const PeLayout& l) { f.resize(l.typeTables[0] + 4); },
         Outcome::NullModule, "the tree is not all there"},
    };
    TempDir dir;
    // Both formats run through the same cases. Their optional headers differ in size, so the
    // layout is taken anew from each build.
    for (bool plus : {false, true}) {
        PeLayout layout;
        const Bytes intact = BuildPe(plus, resources, &layout);
        for (const Crafted& c : cases) {
            SCOPED_TRACE(std::string(plus ? "PE32+: " : "PE32: ") + c.mutation + " (" + c.why + ")");
            // Each case damages a fresh copy, so one mutation never adds to another.
            Bytes file = intact;
            c.apply(file, layout);
            HMODULE module = OrvaneOpenFileModule(dir.Write("crafted.dll", file).c_str());
            if (c.outcome == Outcome::NullModule) {
                EXPECT_EQ(module, nullptr);
                // Passes null when the expectation holds, and gives the module back when it
                // doesn't.
                OrvaneDestroyModule(module);
                continue;
            }
            ASSERT_NE(module, nullptr);
            CDSoundData record;
            // Not found means not found: no bytes handed out for it at all.
            EXPECT_EQ(FindResourceA(module, "click", "wave") != nullptr, c.outcome == Outcome::Found);
            // Loading is checked as well as finding, so the two ways to the resource must agree on
            // each outcome.
            const bool loaded = LoadSoundResource(module, "click", "wave", &record);
            EXPECT_EQ(loaded, c.outcome == Outcome::Found);
            if (loaded) {
                EXPECT_EQ(Bytes(record.m_pcm, record.m_pcm + record.m_pcmSize), Bytes(click.begin() + 44, click.end()));
            }
            OrvaneDestroyModule(module);
        }
    }
}

// Every resource found in a damaged tool-built file lies inside the file;
// one found in a truncated file holds exactly its original bytes.
TEST(FileModule, TruncatedAndBitFlippedToolBuiltFilesNeverReadOutside)
{
    TempDir dir;
    for (const char* program : kPeFixturePrograms) {
        SCOPED_TRACE(program);
        const Bytes intact = ReadAll(PeFixture(program));
        std::vector<CPeResource> listed;
        ASSERT_TRUE(ListPeResources(PeFixture(program).c_str(), listed));
        const std::string path = dir.Write("damaged.exe", intact);
        // Opens the damaged file directly rather than through a handle, to see each resource's
        // offset and size. Refusing the file is a valid result. A failed ASSERT leaves only this
        // lambda, so the loops below go on to the next damage.
        auto check = [&](size_t fileSize, bool truncated) {
            std::unique_ptr<CPeResources> module = CPeResources::Open(path.c_str());
            if (module == nullptr)
                return;
            for (const CPeResource& r : module->Resources()) {
                ASSERT_LE(r.m_offset + r.m_size, fileSize);
                std::vector<uint8_t> bytes;
                // What the module lists it must also be able to read: a range that doesn't hold
                // has to be dropped when the file is opened, not found out here.
                ASSERT_TRUE(module->Read(r, bytes));
                // A flipped bit may change a name, an address or a size into another valid one, so
                // only the bounds hold there. Truncation alters no remaining byte, so what is
                // still listed must be whole and unchanged.
                if (truncated) {
                    const PeFixtureSound* sound = nullptr;
                    for (const PeFixtureSound& s : kPeFixtureSounds)
                        if (strcasecmp(s.name, r.m_name.c_str()) == 0)
                            sound = &s;
                    ASSERT_NE(sound, nullptr) << r.m_name;
                    ASSERT_EQ(bytes, ReadAll(PeFixture(sound->file))) << fileSize;
                }
            }
        };
        // In every byte of the headers and the directory, its lowest, a
        // middle and its highest bit (a subdirectory's flag), one at a time.
        size_t firstData = intact.size();
        // The lowest offset of any resource's bytes. What lies below it is treated as headers and
        // directory and is damaged byte by byte.
        for (const CPeResource& r : listed)
            firstData = std::min<size_t>(firstData, r.m_offset);
        // The descriptor stays open over the file that the check opens by path, so each damage
        // costs a one-byte write instead of a whole new file.
        const int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        for (size_t at = 0; at < firstData; ++at)
            for (int bit : {0, 3, 7}) {
                // The first byte of a program, 0x4D, becomes 0x4C, 0x45 and 0xCD in turn.
                const uint8_t flipped = uint8_t(intact[at] ^ (1 << bit));
                ASSERT_EQ(pwrite(fd, &flipped, 1, off_t(at)), 1);
                check(intact.size(), false);
                // The byte is put back before the next flip, so there is one damaged bit at a time
                // and the file is intact again when the truncation starts.
                ASSERT_EQ(pwrite(fd, &intact[at], 1, off_t(at)), 1);
            }
        // Every length of the headers and the directory, and every 61st
        // through the resources' bytes, from the whole file down to nothing.
        for (size_t size = intact.size() + 1; size-- > 0;) {
            if (size > firstData && size % 61 != 0)
                continue;
            ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
            check(size, true);
        }
        close(fd);
    }
}

TEST(ResourceArgument, SplitsFileTypeAndName)
{
    // File, type and name must each be non-empty for an argument to parse. In refused rows the
    // three empty strings are only fillers.
    const struct {
        const char* argument;
        bool parsed;
        const char* file;
        const char* type;
        const char* name;
    } cases[] = {
        {"game.exe:WAVE/CLICK", true, "game.exe", "WAVE", "CLICK"},
        {"data/sounds.dll:#10/#300", true, "data/sounds.dll", "#10", "#300"},
        {"C:/games/game.exe:OGG/#7", true, "C:/games/game.exe", "OGG", "#7"},  // the last colon splits
        {"game.exe:WAVE/a/b", true, "game.exe", "WAVE", "a/b"},            // the first slash after it
        {"click.wav", false, "", "", ""},
        {"game.exe:WAVE", false, "", "", ""},
        {"game.exe:/CLICK", false, "", "", ""},
        {"game.exe:WAVE/", false, "", "", ""},
        {":WAVE/CLICK", false, "", "", ""},
        {"dir:x/click.wav", true, "dir", "x", "click.wav"},  // a plain file's path is tried first by the tools
    };
    for (const auto& c : cases) {
        // A new result for each case, so no part of an earlier argument can pass for this one's.
        CResourceArgument parsed;
        ASSERT_EQ(ParseResourceArgument(c.argument, parsed), c.parsed) << c.argument;
        // What a refused argument leaves in the result is not checked.
        if (!c.parsed)
            continue;
        EXPECT_EQ(parsed.m_file, c.file) << c.argument;
        EXPECT_EQ(parsed.m_type, c.type) << c.argument;
        EXPECT_EQ(parsed.m_name, c.name) << c.argument;
    }
}

}  // namespace
