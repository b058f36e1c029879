// A play that runs out of memory fails, lets no exception reach the host,
// leaks nothing and leaves the engine usable. This program replaces the
// global allocator to make the n-th allocation fail, for every n that a
// play reaches, or any block above a size; it counts the bytes it holds.
#include "support/loopback_engine.h"
#include "support/ogg_fixtures.h"
#include "support/ogg_pages.h"
#include "support/temp_dir.h"
#include "support/test_module.h"

#include "loading/held_sound.h"
#include "loading/sound_data.h"

#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <new>

namespace {

std::atomic<long> g_allocationsBeforeFailure{-1};  // -1: none fails
std::atomic<long> g_live{0};
std::atomic<size_t> g_largestGranted{0};  // 0: any size
// Bytes held, and the most held since the test last set g_peakBytes.
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void* Allocate(size_t size, size_t alignment)
{
    long left = g_allocationsBeforeFailure.load();
    while (left >= 0 && !g_allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    const size_t largest = g_largestGranted.load();
    if (left == 0 || (largest != 0 && size > largest))
        throw std::bad_alloc();
    void* memory = alignment <= alignof(std::max_align_t)
                       ? malloc(size != 0 ? size : 1)
                       : aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    ++g_live;
    const size_t held = g_liveBytes += malloc_usable_size(memory);
    size_t peak = g_peakBytes.load();
    while (held > peak && !g_peakBytes.compare_exchange_weak(peak, held)) {
    }
    return memory;
}

void* NoThrow(size_t size, size_t alignment) noexcept
{
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Free(void* memory)
{
    if (memory != nullptr) {
        --g_live;
        g_liveBytes -= malloc_usable_size(memory);
        free(memory);
    }
}

}  // namespace

// Every form, so that no allocation goes past the count (the sanitizers
// bring forms of their own).
void* operator new(size_t size)
{
    return Allocate(size, 0);
}
void* operator new[](size_t size)
{
    return Allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return Allocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return Allocate(size, size_t(alignment));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NoThrow(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NoThrow(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NoThrow(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NoThrow(size, size_t(alignment));
}
void operator delete(void* memory) noexcept
{
    Free(memory);
}
void operator delete[](void* memory) noexcept
{
    Free(memory);
}
void operator delete(void* memory, size_t) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, size_t) noexcept
{
    Free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete(void* memory, size_t, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, size_t, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    Free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Free(memory);
}

namespace {

class OutOfMemory : public LoopbackEngine {};

// Plays with every Ogg sound held compressed.
bool Held(const std::function<bool()>& play)
{
    SetHeldBound(1);
    const bool played = play();
    SetHeldBound(0);
    return played;
}

TEST_F(OutOfMemory, EveryFailingAllocationFailsThePlayAndNothingElse)
{
    const std::string wave = Sound("a.wav", LevelWave(4410, 8192, 8192));
    const std::string ogg = Fixture("mono22050.ogg");
    // Its last page claims 20,000 of its 52,000 frames: the rest is decoded
    // past the block, then the block grows.
    Bytes undercounting = ReadAll(Fixture("stereo1.2s.ogg"));
    EditGranules(undercounting, [](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? 20000 : g; });
    const std::string tail = Sound("tail.ogg", undercounting);
    CTestModule module;
    module.Add("CLICK", "WAVE", LevelWave(4410, 4096, 4096));
    HMODULE handle = module.Handle();
    struct Play {
        const char* what;
        std::function<bool(COrvane*)> play;
    } plays[] = {
        {"WAVE file effect", [&](COrvane* e) { return e->PlayEffectFile(wave.c_str(), false); }},
        {"Ogg file background", [&](COrvane* e) { return e->PlayBackgroundFile(ogg.c_str(), true); }},
        {"Ogg file past its claim", [&](COrvane* e) { return e->PlayEffectFile(tail.c_str(), false); }},
        {"held Ogg file background", [&](COrvane* e) { return Held([&] { return e->PlayBackgroundFile(ogg.c_str(), true); }); }},
        {"held Ogg file effect", [&](COrvane* e) { return Held([&] { return e->PlayEffectFile(ogg.c_str(), false); }); }},
        {"WAVE resource effect", [&](COrvane* e) { return e->PlayEffectResource(handle, "CLICK", nullptr, true); }},
        {"WAVE resource background",
         [&](COrvane* e) { return e->PlayBackgroundResource(handle, "CLICK", "WAVE", false); }},
    };
    for (const Play& p : plays) {
        // Fresh engines, so that each play loads its sound again.
        for (long n = 0;; ++n) {
            const long before = g_live.load();
            auto* engine = static_cast<COrvane*>(CreateOrvane());
            ASSERT_TRUE(engine != nullptr && engine->Initialize(nullptr));
            bool played = false;
            bool thrown = false;
            g_allocationsBeforeFailure = n;
            try {
                played = p.play(engine);
            } catch (...) {
                thrown = true;
            }
            const bool failedOne = g_allocationsBeforeFailure.exchange(-1) < 0;
            EXPECT_FALSE(thrown) << p.what << ": allocation " << n;
            if (failedOne) {
                // Usable afterwards: the same play succeeds and is heard.
                EXPECT_TRUE(p.play(engine)) << p.what << ": after allocation " << n << " failed";
            } else {
                EXPECT_TRUE(played) << p.what;
            }
            engine->Release();
            EXPECT_EQ(g_live.load(), before) << p.what << ": allocation " << n << ", nothing leaked";
            if (!failedOne) {
                EXPECT_GT(n, 2) << p.what << ": the play allocates, so some allocations failed";
                break;  // the play needed fewer than n allocations
            }
        }
    }
}

// A decoded Ogg sound is held once: its block is sized before decoding and
// never grown by a copy, and a claimed total that the compressed bytes
// cannot hold asks for no block of its size. A claim below what the pages
// hold grows the block once, at the end: the sound is then held twice for
// a moment (the block of the claim and the grown one), never more.
TEST(OggBlocks, HeldOnceAndNeverSizedByAClaimAlone)
{
    SetHeldBound(INT64_MAX);  // decoded whole, however long
    struct Case {
        const char* fixture;
        int64_t lastGranule;  // 0: as encoded
        size_t largestGranted;
        double held;  // times the PCM, at most
    } cases[] = {
        // 70 MB of quiet from 400 KB, beyond what a claim is trusted with.
        {"quiet-400s.ogg", 0, 0, 1.05},
        // Three seconds whose last page claims 10^8 frames, 400 MB.
        {"false-total.ogg", 0, 64 << 20, 1.05},
        // The same 70 MB whose last page claims half of it: a tail of 35 MB.
        {"quiet-400s.ogg", 200 * 44100, 0, 2.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.lastGranule != 0 ? ", undercounting" : ""));
        Bytes stream = ReadAll(Fixture(c.fixture));
        if (c.lastGranule != 0)
            EditGranules(stream, [&](int64_t g, size_t page, size_t pages) { return page + 1 == pages ? c.lastGranule : g; });
        TempDir dir;
        const std::string path = dir.Write("sound.ogg", stream);
        CTestModule module;
        module.Add("MUSIC", "OGG", stream);
        HMODULE handle = module.Handle();
        for (bool fromFile : {true, false}) {
            SCOPED_TRACE(fromFile ? "file" : "resource");
            CDSoundData record;
            const size_t before = g_liveBytes.load();
            g_peakBytes = before;
            g_largestGranted = c.largestGranted;
            const bool loaded = fromFile ? LoadSoundFile(path.c_str(), &record)
                                         : LoadSoundResource(handle, "MUSIC", "OGG", &record);
            g_largestGranted = 0;
            ASSERT_TRUE(loaded);
            EXPECT_GT(record.m_pcmSize, c.lastGranule != 0 ? 399u * 44100 * 4 : 3u * 44100 * 4);
            EXPECT_LE(g_peakBytes.load() - before, size_t(record.m_pcmSize * c.held) + (16 << 20))
                << "held for " << record.m_pcmSize << " PCM bytes";
        }
    }
    SetHeldBound(0);
}

// Above the bound a sound is held as its compressed bytes and a decoder's
// state: 70 MB of PCM cost what its 400 KB file holds.
TEST(OggBlocks, AHeldSoundTakesItsCompressedBytes)
{
    const std::string path = Fixture("quiet-400s.ogg");
    const Bytes bytes = ReadAll(path);
    CTestModule module;
    module.Add("MUSIC", "OGG", bytes);
    HMODULE handle = module.Handle();
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "resource");
        CDSoundData record;
        const size_t before = g_liveBytes.load();
        g_peakBytes = before;
        ASSERT_TRUE(fromFile ? LoadSoundFile(path.c_str(), &record)
                             : LoadSoundResource(handle, "MUSIC", "OGG", &record));
        ASSERT_NE(record.m_held, nullptr);
        EXPECT_LE(g_liveBytes.load() - before, bytes.size() + 4096);
        EXPECT_LE(g_peakBytes.load() - before, bytes.size() + (1 << 20));
    }
}

// A failed load is tried again at every play: it must leave nothing behind.
// Where the setup header belongs, a second comment header, in the first link
// or in the second: the decoder lost the first one's strings, and a later
// link's headers, when its open failed. The sanitized run reports any leak
// at the end; here the C heap must hold no more after a hundred loads.
TEST(OggLoadsThatFail, LeaveNothingBehindWhenTriedAgain)
{
    for (const char* name : {"two-comment-headers.ogg", "chained-two-comment-headers.ogg"}) {
        SCOPED_TRACE(name);
        const Bytes stream = ReadAll(Fixture(name));
        ASSERT_FALSE(stream.empty());
        TempDir dir;
        const std::string path = dir.Write("sound.ogg", stream);
        CTestModule module;
        module.Add("MUSIC", "OGG", stream);
        HMODULE handle = module.Handle();
        auto load = [&] {
            CDSoundData fromFile;
            EXPECT_FALSE(LoadSoundFile(path.c_str(), &fromFile));
            CDSoundData fromResource;
            EXPECT_FALSE(LoadSoundResource(handle, "MUSIC", "OGG", &fromResource));
        };
        load();  // the C runtime's first allocations are no leak
        const struct mallinfo2 before = mallinfo2();
        for (int play = 0; play < 100; ++play)
            load();
        const struct mallinfo2 after = mallinfo2();
        EXPECT_LE(after.uordblks + after.hblkhd, before.uordblks + before.hblkhd + 1024)
            << "bytes held after 100 failed loads";
    }
}

}  // namespace
