// DirectSoundCreate on OpenAL Soft, which mixes, resamples and outputs: the
// default device, or an offline (loopback) device that renders on demand.
#include "al_device.h"
#include "device_counting.h"
#include "loopback_device.h"

#include <string.h>
#include <time.h>

#include <new>

using al_layer::CAlDevice;
using al_layer::CContextScope;

namespace {

// At 0, DirectSoundCreate opens the default output; any other rate makes it open a loopback
// device. These settings are read only while a device is being created, so changing them leaves
// existing devices as they are.
DWORD g_loopbackRate = 0;
OrvaneSampleType g_loopbackType = ORVANE_SAMPLES_FLOAT32;
bool g_mapBufferAllowed = true;

}  // namespace

std::atomic<long> al_layer::g_liveDevices{0};
// Sources the device keeps between plays count as live: only MakeSource and DeleteSource change
// this.
std::atomic<long> al_layer::g_liveSources{0};

void al_layer::AllowMapBuffer(bool allowed)
{
    g_mapBufferAllowed = allowed;
}

// All or nothing: the members are reset first and filled only once both flags and all four
// functions are found. It asks the current context, so the caller must have made the device's
// context current.
void al_layer::SMapBuffer::Find()
{
    *this = SMapBuffer();
    if (!alIsExtensionPresent("AL_SOFT_map_buffer") && !alIsExtensionPresent("AL_SOFTX_map_buffer"))
        return;
    const ALenum write = alGetEnumValue("AL_MAP_WRITE_BIT_SOFT");
    const ALenum persistent = alGetEnumValue("AL_MAP_PERSISTENT_BIT_SOFT");
    auto storage = reinterpret_cast<Storage>(alGetProcAddress("alBufferStorageSOFT"));
    auto map = reinterpret_cast<Map>(alGetProcAddress("alMapBufferSOFT"));
    auto unmap = reinterpret_cast<Unmap>(alGetProcAddress("alUnmapBufferSOFT"));
    auto flush = reinterpret_cast<Flush>(alGetProcAddress("alFlushMappedBufferSOFT"));
    if (write <= 0 || persistent <= 0 || storage == nullptr || map == nullptr || unmap == nullptr ||
        flush == nullptr)
        return;
    m_storage = storage;
    m_map = map;
    m_unmap = unmap;
    m_flush = flush;
    m_flags = ALuint(write) | ALuint(persistent);
}

bool CAlDevice::MakeSource(ALuint& source)
{
    // Clears any older error, so the check below judges alGenSources alone.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        source = 0;
        return false;
    }
    // Placed on the listener with no rolloff, the source gets no distance attenuation.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    ++g_liveSources;
    return true;
}

void CAlDevice::DeleteSource(ALuint source)
{
    alDeleteSources(1, &source);
    --g_liveSources;
}

// Prefers a kept source that still holds buffer, else takes the last one. With sources holding 5,
// 7 and 9, asking for 7 takes the second and moves the last into its place; asking for 8 takes the
// one holding 9 and detaches it. On return taken.m_buffer is either buffer or 0, which tells the
// caller whether the samples are already attached. The context must be current.
bool CAlDevice::TakeSource(ALuint buffer, SKeptSource& taken)
{
    if (m_keptSources.empty()) {
        taken = SKeptSource();
        return MakeSource(taken.m_source);
    }
    size_t chosen = m_keptSources.size() - 1;
    for (size_t i = 0; i < m_keptSources.size(); ++i)
        if (m_keptSources[i].m_buffer == buffer)
            chosen = i;
    taken = m_keptSources[chosen];
    m_keptSources[chosen] = m_keptSources.back();
    m_keptSources.pop_back();
    if (taken.m_buffer != buffer && taken.m_buffer != 0) {
        // Left in the list, this pause would make the next Play take the stopped source for one
        // still playing.
        TakeWaitingPause(taken.m_source);
        alSourceStop(taken.m_source);  // a paused source keeps its buffer
        alSourcei(taken.m_source, AL_BUFFER, 0);
        taken.m_buffer = 0;
    }
    return true;
}

// Takes over the source in every case: if the list cannot grow, the source is deleted. CAlBuffer's
// destructor calls this, so the exception must not escape.
void CAlDevice::KeepSource(const SKeptSource& kept)
{
    try {
        m_keptSources.push_back(kept);
    } catch (const std::bad_alloc&) {
        CContextScope scope(m_context);
        DeleteSource(kept.m_source);
    }
}

// OpenAL refuses to delete a buffer that is attached to a source, so kept sources must let go of
// it first.
void CAlDevice::DropBuffer(ALuint buffer)
{
    for (SKeptSource& kept : m_keptSources) {
        if (kept.m_buffer == buffer) {
            TakeWaitingPause(kept.m_source);
            alSourceStop(kept.m_source);
            alSourcei(kept.m_source, AL_BUFFER, 0);
            kept.m_buffer = 0;
        }
    }
}

HRESULT CAlDevice::QueryInterface(REFIID id, LPVOID* object)
{
    if (object == nullptr)
        return DSERR_INVALIDPARAM;
    *object = nullptr;
    // Each interface is a different base with its own address, so the cast must come before the
    // pointer is stored as void.
    if (memcmp(&id, &kDeviceBatchId, sizeof(GUID)) == 0)
        *object = static_cast<IDeviceBatch*>(this);
    else if (memcmp(&id, &kPlayBoundsId, sizeof(GUID)) == 0)
        *object = static_cast<IPlayBounds*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return DS_OK;
}

// Batches nest: with two open, the first End leaves the pauses waiting and the second carries them
// out.
void CAlDevice::End()
{
    if (--m_batchDepth == 0)
        Flush();
}

void CAlDevice::Flush()
{
    if (m_waitingPauses.empty())
        return;
    CContextScope scope(m_context);
    for (ALuint source : m_waitingPauses)
        alSourcePause(source);
    m_waitingPauses.clear();
}

// Inside a batch the source plays on until Flush, and a Play before then cancels the pause through
// TakeWaitingPause. If the list cannot grow, the source is paused at once.
void CAlDevice::Pause(ALuint source)
{
    if (m_batchDepth > 0) {
        try {
            m_waitingPauses.push_back(source);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    CContextScope scope(m_context);
    alSourcePause(source);
}

bool CAlDevice::TakeWaitingPause(ALuint source)
{
    for (size_t i = 0; i < m_waitingPauses.size(); ++i) {
        if (m_waitingPauses[i] == source) {
            m_waitingPauses[i] = m_waitingPauses.back();
            m_waitingPauses.pop_back();
            return true;
        }
    }
    return false;
}

uint64_t CAlDevice::CoarseNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

extern "C" HRESULT WINAPI DirectSoundCreate(LPCGUID deviceGuid, LPDIRECTSOUND* directSound, LPUNKNOWN outer)
{
    if (directSound == nullptr || outer != nullptr)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (deviceGuid != nullptr)
        return DSERR_NODRIVER;  // only the default device exists here

    const bool loopback = g_loopbackRate != 0;
    ALCdevice* device = loopback ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
    if (device == nullptr)
        return DSERR_NODRIVER;
    const ALCint type = g_loopbackType == ORVANE_SAMPLES_INT16 ? ALC_SHORT_SOFT : ALC_FLOAT_SOFT;
    // With the limiter off, loud output clips instead of being turned down.
    const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_HRTF_SOFT, ALC_FALSE,
                                 // a loopback device's output format; the end of the list otherwise
                                 loopback ? ALC_FORMAT_CHANNELS_SOFT : 0, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, type,
                                 ALC_FREQUENCY, ALCint(g_loopbackRate), 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr) {
        alcCloseDevice(device);
        return DSERR_NODRIVER;
    }
    auto* created = new (std::nothrow) CAlDevice(device, context, loopback);
    if (created != nullptr) {
        // Bytes in a stereo frame: two 16-bit samples make 4, two 32-bit floats 8.
        created->m_frameBytes = g_loopbackType == ORVANE_SAMPLES_INT16 ? 4 : 8;
        created->m_rate = g_loopbackRate;
    }
    if (created == nullptr) {
        // The context goes first, since a device that still has one cannot be closed.
        alcDestroyContext(context);
        alcCloseDevice(device);
        return DSERR_OUTOFMEMORY;
    }
    {
        // The calls below act on whichever context is current.
        CContextScope scope(context);
        alDistanceModel(AL_NONE);
        if (g_mapBufferAllowed)
            created->m_mapBuffer.Find();
    }
    *directSound = created;
    return DS_OK;
}

extern "C" long OrvaneCountLiveDevices(void)
{
    return al_layer::g_liveDevices.load();
}

extern "C" void OrvaneSelectLoopback(DWORD sampleRate, enum OrvaneSampleType type)
{
    g_loopbackRate = sampleRate;
    g_loopbackType = type;
}

extern "C" DWORD OrvaneLoopbackFrameBytes(LPDIRECTSOUND device)
{
    auto* alDevice = dynamic_cast<CAlDevice*>(device);
    return alDevice != nullptr && alDevice->m_loopback ? alDevice->m_frameBytes : 0;
}

// The caller's memory must hold frames times OrvaneLoopbackFrameBytes: 100 frames of float samples
// need 800 bytes.
extern "C" BOOL OrvaneRenderLoopback(LPDIRECTSOUND device, void* out, DWORD frames)
{
    auto* alDevice = dynamic_cast<CAlDevice*>(device);
    if (alDevice == nullptr || !alDevice->m_loopback || out == nullptr)
        return FALSE;
    alcRenderSamplesSOFT(alDevice->m_device, out, ALCsizei(frames));
    alDevice->Rendered(frames);
    return TRUE;
}
