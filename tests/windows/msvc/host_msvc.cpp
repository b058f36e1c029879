// A host built as a program of the platform's own compiler is: clang in
// *-pc-windows-msvc mode (thiscall on 32-bit, that ABI's table layout and
// its deleting destructor), the packaged IOrvane.h, linked by lld-link
// against the packaged orvane.lib and no C runtime. It calls every slot
// through the header, as such a host does, and ends a second engine with
// `delete`. Its sounds are click.wav, melody.wav and melody.ogg in the
// working folder, and CLICK (WAVE) and MELODY (OGG) among its resources.
#include <IOrvane.h>
#include "../thread_count.h"

namespace {

constexpr DWORD kMelodyMilliseconds = 1260;

int g_passed = 0;
int g_failed = 0;

void Write(const char* text)
{
    DWORD length = 0;
    while (text[length] != '\0')
        ++length;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

void WriteNumber(int value)
{
    char digits[12];
    char* end = digits + sizeof digits;
    char* at = end;
    *--at = '\0';
    unsigned int magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    Write(at);
}

void Check(bool condition, const char* what)
{
    if (condition) {
        ++g_passed;
        return;
    }
    ++g_failed;
    Write("FAILED: ");
    Write(what);
    Write("\n");
}

bool StopsWithin(IOrvane* engine, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        if (!engine->IsBackgroundPlaying())
            return true;
        Sleep(20);
    }
    return !engine->IsBackgroundPlaying();
}

void VolumesReadBack(IOrvane* engine)
{
    // Inside the device's range and outside it: every value is stored as given.
    const int volumes[] = {0, -1, -600, -9999, -10000, -10001, -20000, 1, 500};
    for (int volume : volumes) {
        Check(engine->SetEffectVolume(volume) && engine->GetEffectVolume() == volume, "effect volume read back");
        Check(engine->SetBackgroundVolume(volume) && engine->GetBackgroundVolume() == volume,
              "background volume read back");
        if (engine->GetEffectVolume() != volume || engine->GetBackgroundVolume() != volume) {
            Write("  at volume ");
            WriteNumber(volume);
            Write("\n");
        }
    }
    engine->SetEffectVolume(-600);
    engine->SetBackgroundVolume(-300);
}

int Run()
{
    HMODULE self = GetModuleHandleA(nullptr);
    IOrvane* engine = CreateOrvane();
    Check(engine != nullptr, "CreateOrvane gives an engine");
    if (engine == nullptr)
        return 1;
    Check(engine->GetEffectVolume() == -10 && engine->GetBackgroundVolume() == -10, "volumes start at -10");
    Check(!engine->PlayEffectFile("click.wav", false), "no play before Initialize");
    Check(engine->StopAllEffects() && engine->StopBackground(), "stops work without a device");
    Check(!engine->IsBackgroundPlaying(), "nothing plays yet");
    Check(engine->Initialize(GetDesktopWindow()), "Initialize");
    VolumesReadBack(engine);

    // Ten effects fill the channels; an eleventh takes over the first.
    Check(engine->PlayEffectFile("click.wav", false), "WAVE file as an effect");
    Check(engine->PlayEffectResource(self, "MELODY", "OGG", false), "Ogg resource as an effect");
    for (int i = 2; i < 10; ++i)
        Check(i % 2 == 0 ? engine->PlayEffectResource(self, "CLICK", nullptr, false)
                         : engine->PlayEffectFile("melody.ogg", false),
              "one of ten effects");
    Check(engine->PlayEffectFile("melody.wav", false), "an eleventh effect takes over a channel");
    Check(!engine->PlayEffectResource(self, "ABSENT", nullptr, false), "a missing resource is not played");
    Check(!engine->PlayEffectFile("", false), "an empty name is not played");
    Check(engine->StopAllEffects(), "StopAllEffects");

    Check(engine->PlayBackgroundFile("melody.wav", false) && engine->IsBackgroundPlaying(),
          "WAVE file as the background");
    Check(StopsWithin(engine, kMelodyMilliseconds + 500), "a background played once ends");
    Check(engine->PlayBackgroundFile("melody.ogg", true), "Ogg file as a looping background");
    Sleep(kMelodyMilliseconds + 500);
    Check(engine->IsBackgroundPlaying(), "a looping background plays on");
    Check(engine->PlayBackgroundResource(self, "MELODY", "OGG", true) && engine->IsBackgroundPlaying(),
          "an Ogg resource replaces the background");
    Check(engine->PlayBackgroundResource(self, "CLICK", nullptr, true) && engine->IsBackgroundPlaying(),
          "a WAVE resource, type WAVE by default, replaces it");
    Check(engine->StopBackground() && !engine->IsBackgroundPlaying(), "StopBackground");
    Check(engine->StopBackground(), "StopBackground with nothing playing");
    engine->Release();

    // A second engine ended by delete, which this ABI makes a call of the
    // scalar deleting destructor: the device and the thread that mixes for
    // it are gone afterwards. The audio driver may keep threads of its own
    // from the first device on: count from after the first engine's end.
    Sleep(200);
    const int threadsBefore = CountThreads();
    IOrvane* second = CreateOrvane();
    Check(second != nullptr && second->Initialize(GetDesktopWindow()), "a second engine");
    if (second == nullptr)
        return 1;
    Check(second->PlayBackgroundFile("melody.ogg", true), "the second engine plays");
    Check(CountThreads() > threadsBefore, "a device mixes on a thread of its own");
    delete second;
    Check(ThreadsBackTo(threadsBefore), "delete ends the engine: its device is released");

    // Initialize may be called again; the device before is kept open (so it
    // comes last here: the counts of threads above would see it).
    IOrvane* third = CreateOrvane();
    Check(third != nullptr && third->Initialize(GetDesktopWindow()) && third->Initialize(GetDesktopWindow()),
          "Initialize again");
    if (third == nullptr)
        return 1;
    Check(third->PlayEffectFile("click.wav", false), "a play after the second Initialize");
    third->Release();

    WriteNumber(g_passed);
    Write(" passed, ");
    WriteNumber(g_failed);
    Write(" failed\n");
    return g_failed == 0 ? 0 : 1;
}

}  // namespace

// The entry point (/entry:HostMain): there is no C runtime to call main.
extern "C" void HostMain()
{
    ExitProcess(UINT(Run()));
}
