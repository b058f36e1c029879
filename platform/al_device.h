// The OpenAL device layer's device: one OpenAL device and context behind
// IDirectSound, the map-buffer extension's entry points where the library
// offers them, and the scope that makes a device's context current.
#ifndef ORVANE_PLATFORM_AL_DEVICE_H
#define ORVANE_PLATFORM_AL_DEVICE_H

#include "device_batch.h"
#include "play_bounds.h"

#include <dsound.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <stdint.h>

#include <atomic>
#include <vector>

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

// An OpenAL source a static buffer played on, kept by the device when the
// buffer goes, with what it was last given: the next play takes it as it is.
struct SKeptSource {
    ALuint m_source = 0;
    ALuint m_buffer = 0;  // the OpenAL buffer attached, or 0
    float m_gain = 1.0f;
    bool m_looping = false;
};

// Devices alive in this process, for the tests' count.
extern std::atomic<long> g_liveDevices;
// OpenAL sources the layer holds in this process, for the tests' count.
extern std::atomic<long> g_liveSources;

class CAlDevice final : public IDirectSound, public IDeviceBatch, public IPlayBounds {
public:
    CAlDevice(ALCdevice* device, ALCcontext* context, bool loopback)
        : m_device(device), m_context(context), m_loopback(loopback)
    {
        ++g_liveDevices;
    }

    void AddRef() { ++m_references; }

    HRESULT QueryInterface(REFIID id, LPVOID* object) override;
    // Within a batch a static buffer's pause waits for End, where a play
    // that takes its source meanwhile makes it a restart instead.
    void Begin() override { ++m_batchDepth; }
    void End() override;
    void Flush() override;
    // Pauses source now, or at the batch's End.
    void Pause(ALuint source);
    // True when source's pause was waiting for End: it plays on, and will
    // not be paused.
    bool TakeWaitingPause(ALuint source);

    // A new source, set to play as given: no position, no distance. Under
    // the device's context.
    static bool MakeSource(ALuint& source);
    static void DeleteSource(ALuint source);
    // A source for a static buffer's play: a kept one, one on buffer if any
    // (nothing to attach), else one detached; a new one when none is kept.
    // False when OpenAL makes none. Under the device's context.
    bool TakeSource(ALuint buffer, SKeptSource& taken);
    // Keeps a source whose buffer went; it must be silent.
    void KeepSource(const SKeptSource& kept);
    // Detaches the kept sources from an OpenAL buffer that is refilled or
    // goes. Under the device's context.
    void DropBuffer(ALuint buffer);
    // The device's time, read cheaply, in ticks of TicksPerSecond(): the
    // frames rendered of a loopback device, a coarse monotonic clock's
    // nanoseconds otherwise.
    uint64_t Now() override { return m_loopback ? m_renderedFrames.load(std::memory_order_relaxed) : CoarseNow(); }
    uint64_t PlaysUntil(IDirectSoundBuffer* buffer) override;
    uint64_t TicksPerSecond() const { return m_loopback ? m_rate : 1000000000u; }
    void Rendered(DWORD frames) { m_renderedFrames += frames; }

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
    DWORD m_rate = 0;        // a loopback device's output rate
    SMapBuffer m_mapBuffer;

private:
    ~CAlDevice()
    {
        {
            CContextScope scope(m_context);
            for (const SKeptSource& kept : m_keptSources)
                DeleteSource(kept.m_source);
        }
        // Only scopes make the context current, and each has ended.
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
        --g_liveDevices;
    }

    // Atomic: buffers of engines on other threads never share a device, but
    // a device may be released on another thread than it was made on.
    std::atomic<ULONG> m_references{1};
    static uint64_t CoarseNow();

    std::vector<SKeptSource> m_keptSources;
    std::vector<ALuint> m_waitingPauses;
    int m_batchDepth = 0;
    std::atomic<uint64_t> m_renderedFrames{0};
};

}  // namespace al_layer

#endif
