// A host that drives orvane.dll as a program built with the platform's own
// compiler does: it loads the DLL, finds CreateOrvane and calls every slot
// through the engine's table of plain functions taking `this` first, never
// through our header: thiscall on 32-bit Windows (this in ECX, the callee
// pops), the x64 convention on 64-bit (this in RCX, flags in EDX). Booleans
// come back in AL; bool arguments are read by their low byte. Program files
// named after the sounds are loaded as data files and their resources played.
#include "support/pe_fixtures.h"

#include <windows.h>
#include "thread_count.h"

#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {

#if defined(__x86_64__)
#define MEMBER_CALL  // one convention on x64: `this` is the first argument
#else
#define MEMBER_CALL __thiscall
#endif
typedef void*(__cdecl* CreateFn)();
typedef void(MEMBER_CALL* ReleaseFn)(void*);
typedef unsigned char(MEMBER_CALL* InitializeFn)(void*, HWND);
typedef unsigned char(MEMBER_CALL* ActionFn)(void*);
typedef unsigned char(MEMBER_CALL* PlayResourceFn)(void*, HMODULE, const char*, const char*, unsigned int);
typedef unsigned char(MEMBER_CALL* PlayFileFn)(void*, const char*, unsigned int);
typedef unsigned char(MEMBER_CALL* SetVolumeFn)(void*, int);
typedef int(MEMBER_CALL* GetVolumeFn)(void*);
typedef void*(MEMBER_CALL* DeletingFn)(void*, unsigned int);

// The stack pointer, to see that a call leaves it where it was.
inline uintptr_t StackPointer()
{
    uintptr_t value = 0;
#if defined(__x86_64__)
    asm volatile("movq %%rsp, %0" : "=r"(value));
#else
    asm volatile("movl %%esp, %0" : "=r"(value));
#endif
    return value;
}

enum Slot {
    kRelease, kInitialize, kStopAllEffects, kPlayEffectResource, kPlayEffectFile, kStopBackground,
    kPlayBackgroundResource, kPlayBackgroundFile, kIsBackgroundPlaying, kSetEffectVolume, kGetEffectVolume,
    kSetBackgroundVolume, kGetBackgroundVolume, kDeletingDestructor
};

// Bool arguments with junk in their upper bytes: only the low byte counts.
constexpr unsigned int kOnce = 0xFFFFFF00u;
constexpr unsigned int kLoop = 0x00000101u;
constexpr double kMelodySeconds = 1.26;

int g_passed = 0;
int g_failed = 0;

void Check(bool condition, const char* what)
{
    if (condition) {
        ++g_passed;
    } else {
        ++g_failed;
        printf("FAILED: %s\n", what);
    }
}

struct Engine {
    void* self;
    template <class F>
    F At(Slot slot) const
    {
        return reinterpret_cast<F>((*reinterpret_cast<void***>(self))[slot]);
    }
    bool Action(Slot slot) const { return At<ActionFn>(slot)(self) != 0; }
};

bool StopsWithin(const Engine& engine, double seconds)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < DWORD(seconds * 1000)) {
        if (!engine.Action(kIsBackgroundPlaying))
            return true;
        Sleep(20);
    }
    return !engine.Action(kIsBackgroundPlaying);
}

// Whether the block at memory is allocated in the C runtime's heap, which the
// DLL's operator new and delete use too: 1 allocated, 0 free or unknown.
int HeapBlockInUse(void* memory)
{
    HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = nullptr;
    int inUse = 0;
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        if (entry.lpData == memory) {
            inUse = (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
            break;
        }
    }
    HeapUnlock(heap);
    return inUse;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s ORVANE.DLL SOUND.WAV SOUND.OGG [PROGRAM...]\n", argv[0]);
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    CreateFn create = library != nullptr ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(library, "CreateOrvane"))) : nullptr;
    if (create == nullptr) {
        printf("0 passed, 1 failed (cannot load %s or find CreateOrvane)\n", argv[1]);
        return 1;
    }
    const char* wav = argv[2];
    const char* ogg = argv[3];
    HMODULE self = GetModuleHandleA(nullptr);

    Engine engine{create()};
    Check(engine.self != nullptr, "CreateOrvane gives an engine");
    Check(engine.At<GetVolumeFn>(kGetEffectVolume)(engine.self) == -10, "effect volume starts at -10");
    Check(engine.At<GetVolumeFn>(kGetBackgroundVolume)(engine.self) == -10, "background volume starts at -10");
    Check(!engine.At<PlayFileFn>(kPlayEffectFile)(engine.self, wav, kOnce), "no play before Initialize");
    Check(engine.Action(kStopAllEffects) && engine.Action(kStopBackground), "stops work without a device");
    Check(!engine.Action(kIsBackgroundPlaying), "nothing plays yet");
    Check(engine.At<InitializeFn>(kInitialize)(engine.self, GetDesktopWindow()) != 0, "Initialize");

    Check(engine.At<PlayFileFn>(kPlayEffectFile)(engine.self, wav, kOnce) != 0, "WAVE file as an effect");
    Check(engine.At<PlayResourceFn>(kPlayEffectResource)(engine.self, self, "MELODY", "OGG", kOnce) != 0,
          "Ogg resource as an effect");
    Check(!engine.At<PlayResourceFn>(kPlayEffectResource)(engine.self, self, "ABSENT", nullptr, kOnce),
          "a missing resource is not played");
    // Kept loaded until the engine is gone: a WAVE resource plays in place.
    std::vector<HMODULE> programs;
    for (int i = 4; i < argc; ++i) {
        programs.push_back(LoadLibraryExA(argv[i], nullptr, LOAD_LIBRARY_AS_DATAFILE));
        Check(programs.back() != nullptr, "a program file loads as a data file");
        for (const PeFixtureSound& sound : kPeFixtureSounds)
            Check(programs.back() != nullptr && engine.At<PlayResourceFn>(kPlayEffectResource)(
                                                    engine.self, programs.back(), sound.name, sound.type, kOnce) != 0,
                  "a sound resource of a program file loaded as a data file plays");
    }
    Check(engine.At<SetVolumeFn>(kSetEffectVolume)(engine.self, -600) != 0 &&
              engine.At<GetVolumeFn>(kGetEffectVolume)(engine.self) == -600,
          "effect volume");
    Check(engine.At<SetVolumeFn>(kSetBackgroundVolume)(engine.self, -20000) != 0 &&
              engine.At<GetVolumeFn>(kGetBackgroundVolume)(engine.self) == -20000,
          "a volume the device refuses is still stored");
    engine.At<SetVolumeFn>(kSetBackgroundVolume)(engine.self, -300);

    Check(engine.At<PlayFileFn>(kPlayBackgroundFile)(engine.self, wav, kOnce) != 0, "WAVE file as the background");
    Check(engine.Action(kIsBackgroundPlaying), "the background plays right after its play");
    Check(StopsWithin(engine, kMelodySeconds + 0.5), "a background played once ends");

    Check(engine.At<PlayFileFn>(kPlayBackgroundFile)(engine.self, ogg, kLoop) != 0, "Ogg file as a looping background");
    Sleep(DWORD((kMelodySeconds + 0.5) * 1000));
    Check(engine.Action(kIsBackgroundPlaying), "a looping background plays on");
    Check(engine.Action(kStopBackground) && !engine.Action(kIsBackgroundPlaying), "StopBackground");

    Check(engine.At<PlayResourceFn>(kPlayBackgroundResource)(engine.self, self, "CLICK", nullptr, kOnce) != 0,
          "WAVE resource, type WAVE by default");
    Check(engine.At<PlayResourceFn>(kPlayBackgroundResource)(engine.self, self, "MELODY", "OGG", kLoop) != 0 &&
              engine.Action(kIsBackgroundPlaying),
          "Ogg resource as the background");
    // Resources named by number, as Win32 hosts name them.
    Check(engine.At<PlayResourceFn>(kPlayEffectResource)(engine.self, self, MAKEINTRESOURCEA(1), nullptr, kOnce) != 0,
          "WAVE resource 1 as an effect");
    Check(engine.At<PlayResourceFn>(kPlayBackgroundResource)(engine.self, self, MAKEINTRESOURCEA(1), "WAVE", kOnce) != 0,
          "WAVE resource 1 as the background");
    Check(engine.At<PlayResourceFn>(kPlayEffectResource)(engine.self, self, MAKEINTRESOURCEA(7), RT_RCDATA, kOnce) != 0 &&
              engine.At<PlayResourceFn>(kPlayBackgroundResource)(engine.self, self, "#7", "#10", kOnce) != 0,
          "RT_RCDATA resource 7, by number and as \"#7\" of \"#10\"");
    Check(engine.Action(kStopAllEffects), "StopAllEffects");
    engine.At<ReleaseFn>(kRelease)(engine.self);
    for (HMODULE program : programs)
        if (program != nullptr)
            FreeLibrary(program);

    // Slot 13, as such a host's delete calls it: the callee pops its flags.
    // With flags 0 it destroys the engine without freeing its memory, and
    // the destructor's work shows: the device, and the thread Wine's
    // DirectSound mixes in, are gone. With flags 1 the memory is freed too.
    // The audio driver may keep threads of its own from the first device
    // on: count from after the first engine's end.
    Sleep(200);
    const int threadsBefore = CountThreads();
    Engine kept{create()};
    kept.At<InitializeFn>(kInitialize)(kept.self, GetDesktopWindow());
    kept.At<PlayFileFn>(kPlayBackgroundFile)(kept.self, ogg, kLoop);
    const int threadsWithDevice = CountThreads();
    Check(threadsWithDevice > threadsBefore, "a device mixes on a thread of its own");
    for (int i = 0; i < 4; ++i)
        kept.At<InitializeFn>(kInitialize)(kept.self, GetDesktopWindow());
    Check(ThreadsBackTo(threadsWithDevice) && kept.Action(kIsBackgroundPlaying),
          "Initialize again keeps the one device and the sound it plays");
    const uintptr_t before = StackPointer();
    void* result = kept.At<DeletingFn>(kDeletingDestructor)(kept.self, 0);
    const uintptr_t after = StackPointer();
    Check(before == after, "slot 13 leaves the stack pointer where it was");
    Check(result == kept.self, "slot 13 returns the engine's address");
    Check(HeapBlockInUse(kept.self) == 1, "slot 13 with flags 0 does not free the engine's memory");
    Check(ThreadsBackTo(threadsBefore), "slot 13 ran the destructor: the device is released");
    free(kept.self);

    Engine doomed{create()};
    Check(HeapBlockInUse(doomed.self) == 1, "a new engine's memory is in the runtime's heap");
    result = doomed.At<DeletingFn>(kDeletingDestructor)(doomed.self, 1);
    Check(result == doomed.self && HeapBlockInUse(doomed.self) == 0, "slot 13 with flags 1 frees it");

    printf("%d passed, %d failed\n", g_passed, g_failed);
    FreeLibrary(library);
    return g_failed == 0 ? 0 : 1;
}
