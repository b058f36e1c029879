// The OpenAL device layer's device: one OpenAL device and context behind
// IDirectSound, the map-buffer extension's entry points where the library
// offers them, and the scope that makes a device's context current.
#ifndef ORVANE_PLATFORM_AL_DEVICE_H
#define ORVANE_PLATFORM_AL_DEVICE_H

#include <dsound.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>

namespace al_layer {

// Makes a device's context current for the calling thread while it lives,
// then puts back whatever context the thread had: engines on other threads
// keep theirs, and a host that uses OpenAL itself finds its own context as
// it left it. The process-wide current context is never touched.
class CContextScope {
public:
    explicit CContextScope(ALCcontext* context) : m_previous(alcGetThreadContext())
    {
        m_switched = m_previous != context;
        if (m_switched)
            alcSetThreadContext(context);
    }
    ~CContextScope()
    {
        if (m_switched)
            alcSetThreadContext(m_previous);
    }
    CContextScope(const CContextScope&) = delete;
    CContextScope& operator=(const CContextScope&) = delete;

private:
    ALCcontext* m_previous;
    bool m_switched;
};

// AL_SOFT_map_buffer (AL_SOFTX_map_buffer in OpenAL Soft 1.19, which has no
// prototypes for it in its headers): buffer storage that Lock can hand out
// as it is, mapped for writing for the buffer's whole life.
struct SMapBuffer {
    typedef void(AL_APIENTRY* Storage)(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                                       ALsizei rate, ALuint flags);
    typedef void*(AL_APIENTRY* Map)(ALuint buffer, ALsizei offset, ALsizei length, ALuint access);
    typedef void(AL_APIENTRY* Unmap)(ALuint buffer);
    typedef void(AL_APIENTRY* Flush)(ALuint buffer, ALsizei offset, ALsizei length);

    // Looks the extension up in the current context; leaves it unavailable
    // when anything is missing.
    void Find();
    bool Available() const { return m_storage != nullptr; }

    Storage m_storage = nullptr;
    Map m_map = nullptr;
    Unmap m_unmap = nullptr;
    Flush m_flush = nullptr;
    ALuint m_flags = 0;  // write access, persistent
};

// Whether devices made from now on may use the map-buffer extension (they
// may unless told otherwise): the tests run the layer both ways.
void AllowMapBuffer(bool allowed);

// Devices alive in this process, for the tests' count.
extern std::atomic<long> g_liveDevices;

class CAlDevice final : public IDirectSound {
public:
    CAlDevice(ALCdevice* device, ALCcontext* context, bool loopback)
        : m_device(device), m_context(context), m_loopback(loopback)
    {
        ++g_liveDevices;
    }

    void AddRef() { ++m_references; }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;

    // There are no windows here: a host passes null, or whatever it has.
    HRESULT SetCooperativeLevel(HWND, DWORD level) override { return level == 0 ? DSERR_INVALIDPARAM : DS_OK; }

    ULONG Release() override
    {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    ALCdevice* m_device;
    ALCcontext* m_context;
    bool m_loopback;
    DWORD m_frameBytes = 0;  // a loopback device's rendered frame
    SMapBuffer m_mapBuffer;

private:
    ~CAlDevice()
    {
        // Only scopes make the context current, and each has ended.
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
        --g_liveDevices;
    }

    // Atomic: buffers of engines on other threads never share a device, but
    // a device may be released on another thread than it was made on.
    std::atomic<ULONG> m_references{1};
};

}  // namespace al_layer

#endif
