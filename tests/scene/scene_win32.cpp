// Plays each scene through orvane.dll on Wine's DirectSound (scene_host.h),
// driven by the device's own clock: the play position of a silent looping
// buffer of this host's, on the same device, which Wine mixes with the
// engines' buffers.
// Usage: scene_win32 ORVANE.DLL DIR   (the sounds and the answers in DIR)
#include "scene_host.h"

#include <windows.h>
#include <dsound.h>

#include <stdio.h>
#include <string.h>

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

    void AwaitFrame(uint64_t frame)
    {
        while (Frames() < frame)
            Sleep(1);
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
    CDeviceClock clock;
    if (create == nullptr || !clock.Start()) {
        fprintf(stderr, "cannot load %s or start the clock\n", argv[1]);
        return 1;
    }
    return scene_host::PlayScenes(create, GetDesktopWindow(), argv[2], clock);
}
