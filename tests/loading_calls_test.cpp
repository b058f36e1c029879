// What the loaders ask of the file calls, of the decoder and of the thread
// calls, seen through wrappers of ReadFile, ov_open_callbacks and
// CreateThread (this program is linked with --wrap for each): the read
// pieces, a read that fails mid-image, files closed on every path, which
// resources reach the decoder, and the threads a long Ogg stream is decoded
// on.
#include "loading/ogg_source.h"
#include "loading/sound_data.h"
#include "support/ogg_fixtures.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"
#include "support/test_module.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<DWORD> g_asked;  // the count each ReadFile call asked for
int g_failingRead = -1;      // the index of the call that fails, or -1
int g_decoderOpens = 0;
int g_threadsMade = 0;

void ResetCalls(int failingRead = -1)
{
    g_asked.clear();
    g_failingRead = failingRead;
    g_decoderOpens = 0;
    g_threadsMade = 0;
}

}  // namespace

extern "C" BOOL __real_ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD countRead, LPOVERLAPPED overlapped);
extern "C" BOOL __wrap_ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD countRead, LPOVERLAPPED overlapped)
{
    g_asked.push_back(count);
    if (int(g_asked.size()) - 1 == g_failingRead) {
        *countRead = 0;
        return FALSE;
    }
    return __real_ReadFile(file, buffer, count, countRead, overlapped);
}

extern "C" int __real_ov_open_callbacks(void* source, OggVorbis_File* decoder, const char* initial, long bytes,
                                        ov_callbacks callbacks);
extern "C" int __wrap_ov_open_callbacks(void* source, OggVorbis_File* decoder, const char* initial, long bytes,
                                        ov_callbacks callbacks)
{
    ++g_decoderOpens;
    return __real_ov_open_callbacks(source, decoder, initial, bytes, callbacks);
}

extern "C" HANDLE __real_CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                      LPVOID parameter, DWORD flags, LPDWORD threadId);
extern "C" HANDLE __wrap_CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                      LPVOID parameter, DWORD flags, LPDWORD threadId)
{
    HANDLE made = __real_CreateThread(security, stack, start, parameter, flags, threadId);
    g_threadsMade += made != nullptr;
    return made;
}

namespace {

// The image is read in pieces of at most 64 KiB after its 12-byte header,
// and not one byte past it, even when the file goes on.
TEST(WaveFileReads, PiecesOfAtMost64KiBAndNothingPastTheImage)
{
    Bytes image = RiffBuilder().Fmt(2, 44100, 16).Data(200000).Build();
    const uint32_t imageSize = uint32_t(image.size());
    Bytes file = image;
    file.resize(file.size() + 5000, 0xAB);  // bytes after the image
    TempDir dir;
    const std::string path = dir.Write("long.wav", file);
    ResetCalls();
    CDSoundData record;
    ASSERT_TRUE(LoadSoundFile(path.c_str(), &record));
    std::vector<DWORD> expected = {12};
    for (DWORD left = imageSize - 12; left > 0; left -= std::min<DWORD>(left, 65536))
        expected.push_back(std::min<DWORD>(left, 65536));
    EXPECT_EQ(g_asked, expected);
    EXPECT_EQ(record.m_pcmSize, 200000u);
}

// Every path closes the file; a read that fails mid-image also frees the
// block and fails the load.
TEST(WaveFileReads, EveryPathClosesTheFile)
{
    TempDir dir;
    struct Case {
        const char* why;
        Bytes bytes;
        int failingRead;
        bool loads;
    } cases[] = {
        {"success", RiffBuilder().Fmt().Data(100000).Build(), -1, true},
        {"not WAVE", RiffBuilder("AVI ").Fmt().Data(100).Build(), -1, false},
        {"short header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0}, -1, false},
        {"header read fails", RiffBuilder().Fmt().Data(100).Build(), 0, false},
        {"read fails mid-image", RiffBuilder().Fmt().Data(100000).Build(), 2, false},
        {"no data chunk", RiffBuilder().Fmt().Build(), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = dir.Write("sound.wav", c.bytes);
        const int open = CountOpenFiles();
        ResetCalls(c.failingRead);
        CDSoundData record;
        EXPECT_EQ(LoadSoundFile(path.c_str(), &record), c.loads);
        EXPECT_EQ(CountOpenFiles(), open);
        if (!c.loads) {
            EXPECT_EQ(record.m_block, nullptr);
            EXPECT_EQ(record.m_format, nullptr);
        }
    }
}

// An Ogg resource below 10 bytes never reaches the decoder; one of 10 does.
TEST(OggResourceFloor, NineBytesStopBeforeTheDecoderTenReachIt)
{
    CTestModule module;
    Bytes ten = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0};
    module.Add("NINE", "OGG", ten.data(), 9);
    module.Add("TEN", "OGG", ten.data(), 10);
    for (const auto& [name, opens] : {std::pair<const char*, int>{"NINE", 0}, {"TEN", 1}}) {
        ResetCalls();
        CDSoundData record;
        EXPECT_FALSE(LoadSoundResource(module.Handle(), name, "OGG", &record)) << name;
        EXPECT_EQ(g_decoderOpens, opens) << name;
        EXPECT_EQ(module.LoadedResources(), 0) << name;
    }
}

// Both loaders decode a long Ogg stream in as many segments as the cores
// this process may use, at most 8, on one thread fewer (the calling thread
// decodes the first): the file route too, which trusts the claimed total
// with its block only when it knows the compressed size. One core, or a
// short stream, starts no thread.
TEST(OggSegmentThreads, OneFewerThanTheCoresForALongStreamOnBothRoutes)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    const int segments = std::min(CPU_COUNT(&all), 8);
    const struct {
        const char* name;
        const cpu_set_t* cores;
        int threads;
    } cases[] = {
        {"long10s.ogg", &all, segments - 1},
        {"long10s.ogg", &one, 0},
        {"mono22050.ogg", &all, 0},  // 11,025 samples
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.cores == &one ? " on one core" : " on every core"));
        const Bytes stream = ReadAll(Fixture(c.name));
        ASSERT_FALSE(stream.empty());
        ASSERT_EQ(sched_setaffinity(0, sizeof *c.cores, c.cores), 0);
        ResetCalls();
        CDSoundData fromFile;
        EXPECT_TRUE(LoadSoundFile(dir.Write(c.name, stream).c_str(), &fromFile));
        EXPECT_EQ(g_threadsMade, c.threads) << "file";
        CTestModule module;
        module.Add("MUSIC", "OGG", stream);
        ResetCalls();
        CDSoundData fromResource;
        EXPECT_TRUE(LoadSoundResource(module.Handle(), "MUSIC", "OGG", &fromResource));
        EXPECT_EQ(g_threadsMade, c.threads) << "resource";
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}

}  // namespace
