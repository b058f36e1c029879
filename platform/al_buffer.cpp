// A buffer's life, play state and volume, and the device calls that make
// buffers and duplicates.
#include "al_buffer.h"

#include <math.h>

#include <new>

namespace al_layer {

bool CAlBuffer::Open(DWORD bytes, const CAlBuffer* original)
{
    if (original != nullptr) {
        m_storage = original->m_storage;
        m_storage->AddRef();
    } else {
        const DWORD align = m_format.nBlockAlign;
        const DWORD size = (bytes + align - 1) / align * align;
        m_storage = (m_flags & DSBCAPS_STATIC) != 0 ? CAlStorage::Make(m_device, m_layout, m_format, size)
                                                    : CAlStorage::MakeRing(m_device, m_layout, m_format, size);
        if (m_storage == nullptr)
            return false;
    }
    CContextScope scope(m_device->m_context);
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        m_source = 0;
        return false;
    }
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    if (!m_storage->Join(m_source))
        return false;
    // A duplicate starts at its original's volume, as with DirectSound.
    if (original != nullptr && original->m_volume != DSBVOLUME_MAX)
        SetVolume(original->m_volume);
    return true;
}

CAlBuffer::~CAlBuffer()
{
    if (m_source != 0) {
        CContextScope scope(m_device->m_context);
        alDeleteSources(1, &m_source);
        m_storage->Leave(m_source);
    }
    if (m_storage != nullptr)
        m_storage->Release();
    m_device->Release();
}

ALint CAlBuffer::State() const
{
    CContextScope scope(m_device->m_context);
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state;
}

HRESULT CAlBuffer::GetStatus(LPDWORD status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    if (Guarded()) {
        RingStatus(status);
        return DS_OK;
    }
    *status = State() == AL_PLAYING ? DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0) : 0;
    return DS_OK;
}

HRESULT CAlBuffer::SetVolume(LONG volume)
{
    if ((m_flags & DSBCAPS_CTRLVOLUME) == 0)
        return DSERR_CONTROLUNAVAIL;  // made without volume control
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    CContextScope scope(m_device->m_context);
    float gain = volume == DSBVOLUME_MIN ? 0.0f : float(pow(10.0, volume / 2000.0));
    alSourcef(m_source, AL_GAIN, gain);
    m_volume = volume;
    return DS_OK;
}

HRESULT CAlBuffer::Play(DWORD, DWORD, DWORD flags)
{
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    if (Guarded()) {
        RingPlay();
        return DS_OK;
    }
    CContextScope scope(m_device->m_context);
    alSourcei(m_source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
    if (State() != AL_PLAYING)
        alSourcePlay(m_source);  // resumes a paused source where it stopped
    m_pending = false;
    return DS_OK;
}

HRESULT CAlBuffer::Stop()
{
    if (Guarded()) {
        RingStop();
        return DS_OK;
    }
    CContextScope scope(m_device->m_context);
    if (State() == AL_PLAYING)
        alSourcePause(m_source);
    return DS_OK;
}

HRESULT CAlDevice::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer)
{
    if (buffer == nullptr)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (desc == nullptr || desc->dwSize != sizeof(DSBUFFERDESC) || outer != nullptr || desc->lpwfxFormat == nullptr ||
        desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    SampleLayout layout;
    HRESULT checked = CheckFormat(*desc->lpwfxFormat, layout);
    if (FAILED(checked))
        return checked;
    const bool streamed = (desc->dwFlags & DSBCAPS_STATIC) == 0;
    if (streamed && !m_mapBuffer.Available())
        return DSERR_UNSUPPORTED;  // written while it plays: only mapped storage takes that
    auto* created = new (std::nothrow) CAlBuffer(this, layout, *desc->lpwfxFormat, desc->dwFlags);
    if (created == nullptr)
        return DSERR_OUTOFMEMORY;
    if (!created->Open(desc->dwBufferBytes, nullptr)) {
        created->Release();
        return DSERR_OUTOFMEMORY;
    }
    if (streamed && !created->Streamable()) {
        created->Release();
        return DSERR_UNSUPPORTED;  // OpenAL gave no mapped storage after all
    }
    *buffer = created;
    return DS_OK;
}

HRESULT CAlDevice::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate)
{
    if (duplicate == nullptr)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    auto* source = dynamic_cast<CAlBuffer*>(original);
    if (source == nullptr || !source->OfDevice(this))
        return DSERR_INVALIDPARAM;
    auto* created = new (std::nothrow) CAlBuffer(this, source->Layout(), source->Format(), source->Flags());
    if (created == nullptr)
        return DSERR_OUTOFMEMORY;
    if (!created->Open(0, source)) {
        created->Release();
        return DSERR_OUTOFMEMORY;
    }
    *duplicate = created;
    return DS_OK;
}

}  // namespace al_layer
