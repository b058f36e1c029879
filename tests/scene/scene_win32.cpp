// Plays each scene through orvane.dll on Wine's DirectSound, driven by the
// device's own clock: the play position of a silent looping buffer of this
// host's, on the same device. Every call is made at its 10 ms period, and
// what IsBackgroundPlaying says must be what it said in the Linux render
// (DIR/SCENE.answers), as the sounds' real lengths pass.
// Usage: scene_win32 ORVANE.DLL DIR   (the sounds and the answers in DIR)
#include "scene.h"


#include <windows.h>
#include <dsound.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Frames played since Start, from a looping one-second buffer's position.
class CDeviceClock {
public:
    bool Start()
    {
        if (FAILED(DirectSoundCreate(nullptr, &m_device, nullptr)) ||
            FAILED(m_device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_NORMAL)))
            return false;
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, kSceneRate, kSceneRate * 4, 4, 16, 0};
        DSBUFFERDESC desc;
        memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
        desc.dwBufferBytes = kSceneRate * 4;
        desc.lpwfxFormat = &format;
        void* memory;
        DWORD size;
        if (FAILED(m_device->CreateSoundBuffer(&desc, &m_buffer, nullptr)) ||
            FAILED(m_buffer->Lock(0, 0, &memory, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER)))
            return false;
        memset(memory, 0, size);
        m_buffer->Unlock(memory, size, nullptr, 0);
        return SUCCEEDED(m_buffer->Play(0, 0, DSBPLAY_LOOPING));
    }

    uint64_t Frames()
    {
        DWORD play = 0;
        m_buffer->GetCurrentPosition(&play, nullptr);
        const uint32_t frame = play / 4;
        if (frame < m_last)
            m_wraps += kSceneRate;
        m_last = frame;
        return m_wraps + frame;
    }

    ~CDeviceClock()
    {
        if (m_buffer != nullptr)
            m_buffer->Release();
        if (m_device != nullptr)
            m_device->Release();
    }

private:
    IDirectSound* m_device = nullptr;
    IDirectSoundBuffer* m_buffer = nullptr;
    uint64_t m_wraps = 0;
    uint32_t m_last = 0;
};

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* in = fopen(path.c_str(), "rb")) {
        char piece[4096];
        size_t got;
        while ((got = fread(piece, 1, sizeof piece, in)) > 0)
            text.append(piece, got);
        fclose(in);
    }
    return text;
}

// Plays the scene; returns what IsBackgroundPlaying said, or "" on failure.
std::string PlayScene(IOrvane* (*create)(), const std::string& dir, const Scene& scene, CDeviceClock& clock)
{
    IOrvane* engines[2] = {};
    for (int e = 0; e < scene.engines; ++e) {
        engines[e] = create();
        if (engines[e] == nullptr || !engines[e]->Initialize(GetDesktopWindow()))
            return "";
    }
    // Start on a period boundary of the device's clock, a little ahead.
    const uint64_t start = (clock.Frames() / kPeriod + 5) * kPeriod;
    std::string answers;
    for (const SceneEvent& event : scene.events) {
        const uint64_t due = start + uint64_t(event.period) * kPeriod;
        while (clock.Frames() < due)
            Sleep(1);
        PlaySceneEvent(engines, dir, event, answers);
    }
    // A second of silence after each scene tells the scenes apart in a capture.
    while (clock.Frames() < start + uint64_t(scene.periods + 100) * kPeriod)
        Sleep(1);
    for (IOrvane* engine : engines)
        if (engine != nullptr)
            engine->Release();
    return answers.empty() ? "(none)\n" : answers;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s ORVANE.DLL DIR\n", argv[0]);
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    auto create = library != nullptr
                      ? reinterpret_cast<IOrvane* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "CreateOrvane")))
                      : nullptr;
    const std::string dir = argv[2];
    CDeviceClock clock;
    if (create == nullptr || !clock.Start()) {
        fprintf(stderr, "cannot load %s or start the clock\n", argv[1]);
        return 1;
    }
    // The sound server drops what a new stream plays in its first second or
    // two: let three seconds of the clock pass before the first scene.
    const uint64_t warm = clock.Frames() + 3 * kSceneRate;
    while (clock.Frames() < warm)
        Sleep(1);
    int failed = 0;
    for (const Scene& scene : Scenes()) {
        std::string expected = ReadText(dir + "/" + scene.name + ".answers");
        if (expected.empty())
            expected = "(none)\n";
        const std::string got = PlayScene(create, dir, scene, clock);
        const bool same = got == expected;
        printf("%s: %s\n", scene.name, same ? "as on Linux" : "DIFFERS");
        if (!same) {
            printf("Linux said:\n%sWine said:\n%s", expected.c_str(), got.c_str());
            ++failed;
        }
    }
    printf("%d of %zu scenes differ\n", failed, Scenes().size());
    return failed == 0 ? 0 : 1;
}
