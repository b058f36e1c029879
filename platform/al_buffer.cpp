// A buffer's life, play state and volume, and the device calls that make
// buffers and duplicates.
#include "al_buffer.h"

#include <math.h>

#include <new>
#include <typeinfo>

namespace al_layer {

bool CAlBuffer::Open(DWORD bytes, const CAlBuffer* original)
{
    if (original != nullptr) {
        m_storage = original->m_storage;
        m_storage->AddRef();
        // A duplicate starts at its original's volume, as with DirectSound.
        m_volume = original->m_volume;
        m_volumeGain = original->m_volumeGain;
    } else {
        const DWORD align = m_format.nBlockAlign;
        const DWORD size = (bytes + align - 1) / align * align;
        m_storage = Static() ? CAlStorage::Make(m_device, m_layout, m_format, size)
                             : CAlStorage::MakeRing(m_device, m_layout, m_format, size);
        if (m_storage == nullptr)
            return false;
    }
    if (Static()) {
        // What Foresee needs, worked out once: a replay asks for it each time.
        const double ticks = double(m_device->TicksPerSecond());
        m_frames = m_storage->Size() / m_format.nBlockAlign;
        m_ticksPerFrame = ticks / m_format.nSamplesPerSec;
        m_askLead = ticks / 5;
        return true;  // its source comes with its first play
    }
    // A ring's source is its own, queued with the ring's segments.
    CContextScope scope(m_device->m_context);
    if (!CAlDevice::MakeSource(m_source) || !m_storage->Join(m_source))
        return false;
    ApplyGain();
    return true;
}

CAlBuffer::~CAlBuffer()
{
    if (m_source != 0) {
        m_storage->Leave(m_source);
        if (Static()) {
            // Kept for the next play, silent and with its samples attached.
            if (m_playing)
                m_device->Pause(m_source);
            m_device->KeepSource(
                {m_source, m_storage->HoldsSamples() ? m_storage->Buffer() : 0, m_gain, m_sourceLooping});
        } else {
            CContextScope scope(m_device->m_context);
            CAlDevice::DeleteSource(m_source);
        }
    }
    if (m_storage != nullptr)
        m_storage->Release();
    m_device->Release();
}

bool CAlBuffer::TakeSource()
{
    SKeptSource taken;
    if (!m_device->TakeSource(m_storage->Buffer(), taken))
        return false;
    if (!m_storage->Join(taken.m_source, taken.m_buffer != 0)) {
        m_device->KeepSource(taken);
        return false;
    }
    m_source = taken.m_source;
    m_gain = taken.m_gain;
    m_sourceLooping = taken.m_looping;
    return true;
}

ALint CAlBuffer::State() const
{
    if (m_source == 0)
        return AL_INITIAL;
    CContextScope scope(m_device->m_context);
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state;
}

void CAlBuffer::Foresee(uint64_t frame)
{
    const uint64_t left = m_frames > frame ? m_frames - frame : 0;
    // Asked from a fifth of a second before (m_askLead): more than the
    // mixer runs ahead of the clock, and than a coarse clock is late.
    const double ends = double(m_device->Now()) + double(left) * m_ticksPerFrame;
    m_askFrom = ends > m_askLead ? uint64_t(ends - m_askLead) : 0;
}

HRESULT CAlBuffer::GetStatus(LPDWORD status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    if (Guarded()) {
        RingStatus(status);
        return DS_OK;
    }
    // A sound played once is taken for playing, without asking OpenAL,
    // until it is near its foreseen end.
    if (Static() && m_playing && !m_looping && m_device->Now() >= m_askFrom)
        m_playing = State() == AL_PLAYING;  // near its end: has it ended?
    const bool playing = Static() ? m_playing : State() == AL_PLAYING;
    *status = playing ? DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0) : 0;
    return DS_OK;
}

uint64_t CAlBuffer::PlaysUntil() const
{
    if (!Static() || !m_playing)
        return 0;
    return m_looping ? UINT64_MAX : m_askFrom;
}

void CAlBuffer::ApplyGain()
{
    if (m_volumeGain != m_gain) {
        alSourcef(m_source, AL_GAIN, m_volumeGain);
        m_gain = m_volumeGain;
    }
}

void CAlBuffer::ApplyLooping()
{
    if (m_looping != m_sourceLooping) {
        alSourcei(m_source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
        m_sourceLooping = m_looping;
    }
}

HRESULT CAlBuffer::SetVolume(LONG volume)
{
    if ((m_flags & DSBCAPS_CTRLVOLUME) == 0)
        return DSERR_CONTROLUNAVAIL;  // made without volume control
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    if (volume != m_volume) {
        m_volume = volume;
        m_volumeGain = volume == DSBVOLUME_MIN ? 0.0f : float(pow(10.0, volume / 2000.0));
    }
    if (m_source != 0 && m_volumeGain != m_gain) {
        CContextScope scope(m_device->m_context);
        ApplyGain();
    }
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
    if (m_source == 0) {
        if (!TakeSource())
            return DSERR_OUTOFMEMORY;
        m_pending.store(true, std::memory_order_release);  // from the position set, or 0, whatever the source was at
    }
    // A source whose pause waits for the batch's end still plays.
    const bool plays = (Static() && m_device->TakeWaitingPause(m_source)) ||
                       ((!Static() || m_playing) && State() == AL_PLAYING);
    ApplyGain();
    ApplyLooping();
    ALint from = 0;
    if (plays && !m_pending) {
        // A playing buffer only changes its looping, as with DirectSound.
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &from);
    } else if (plays && m_pendingPosition == 0) {
        alSourcePlay(m_source);  // from the first frame again
    } else {
        if (m_pending)
            alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(m_pendingPosition / m_format.nBlockAlign));
        // Resumes a paused source where it stopped, starts one that has
        // ended from the first frame.
        if (!plays || State() != AL_PLAYING)
            alSourcePlay(m_source);
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &from);
    }
    m_pending.store(false, std::memory_order_release);
    m_playing = true;
    Foresee(DWORD(from));
    return DS_OK;
}

HRESULT CAlBuffer::Stop()
{
    if (Guarded()) {
        RingStop();
        return DS_OK;
    }
    if (Static()) {
        if (m_playing && m_source != 0)
            m_device->Pause(m_source);  // nothing for a source that has ended
        m_playing = false;
        return DS_OK;
    }
    CContextScope scope(m_device->m_context);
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

uint64_t CAlDevice::PlaysUntil(IDirectSoundBuffer* buffer)
{
    if (buffer == nullptr || typeid(*buffer) != typeid(CAlBuffer))
        return 0;
    const auto* played = static_cast<const CAlBuffer*>(buffer);
    return played->OfDevice(this) ? played->PlaysUntil() : 0;
}

HRESULT CAlDevice::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate)
{
    if (duplicate == nullptr)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // Only this layer's buffers have samples to share.
    if (original == nullptr || typeid(*original) != typeid(CAlBuffer))
        return DSERR_INVALIDPARAM;
    auto* source = static_cast<CAlBuffer*>(original);
    if (!source->OfDevice(this))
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
