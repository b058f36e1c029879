// The OpenAL device layer's device: one OpenAL device and context behind
// IDirectSound, and the scope that makes its context current.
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

class CAlDevice final : public IDirectSound {
public:
    CAlDevice(ALCdevice* device, ALCcontext* context, bool loopback)
        : m_device(device), m_context(context), m_loopback(loopback)
    {
    }

    void AddRef() { ++m_references; }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;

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

private:
    ~CAlDevice()
    {
        // Only scopes make the context current, and each has ended.
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    // Atomic: buffers of engines on other threads never share a device, but
    // a device may be released on another thread than it was made on.
    std::atomic<ULONG> m_references{1};
};

}  // namespace al_layer

#endif
