// DirectSound's secondary buffers and their duplicates on OpenAL Soft: an
// OpenAL source each, over samples that a buffer shares with its
// duplicates. Where a caller can tell, they behave like DirectSound's:
//   - the buffer is rounded up to whole frames, and Lock hands out memory in
//     the buffer's own format, which plays once Unlock has returned;
//   - a duplicate has its own position, volume (its original's at first) and
//     play state over the same memory, which lives while any of them lives;
//   - Stop pauses (the position is kept), Play on a playing buffer only
//     changes its looping, and a buffer played once that reached its end
//     reports no status bits and is at position 0;
//   - the play cursor is the source's frame times the buffer's frame size
//     (0 before the first play and after a non-looping end); the write
//     cursor is 10 ms of frames past it while the buffer plays, since the
//     mixer reads only a few frames past the play cursor before it moves
//     on, and equals it otherwise;
//   - Unlock commits just the regions it is given, so a buffer made without
//     DSBCAPS_STATIC can be written ahead of its play cursor while it loops.
//     That needs OpenAL storage written in place (the map-buffer
//     extension): without it such a buffer is refused with
//     DSERR_UNSUPPORTED, and a caller plays static buffers instead;
//   - SetVolume takes -10000 (silence) to 0 hundredths of a decibel and
//     refuses anything else, keeping the old volume;
//   - mono plays at full level on both sides (given to OpenAL as two equal
//     channels), every channel goes straight to its output channel, and the
//     output is clipped, never compressed.
// Memory is never lost here, so Lock never reports DSERR_BUFFERLOST.
#include "al_device.h"
#include "al_formats.h"
#include "al_storage.h"

#include <math.h>
#include <string.h>

#include <new>

namespace al_layer {

namespace {

class CAlBuffer final : public IDirectSoundBuffer {
public:
    // The buffer holds a reference to its device from here to its
    // destructor, whatever happens in between.
    CAlBuffer(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD flags)
        : m_device(device), m_layout(layout), m_format(format), m_flags(flags)
    {
        m_device->AddRef();
    }

    // Makes the samples (bytes rounded up to whole frames, as DirectSound
    // does), or shares those of original; then the source that plays them.
    bool Open(DWORD bytes, const CAlBuffer* original)
    {
        if (original != nullptr) {
            m_storage = original->m_storage;
            m_storage->AddRef();
        } else {
            const DWORD align = m_format.nBlockAlign;
            m_storage = CAlStorage::Make(m_device, m_layout, m_format, (bytes + align - 1) / align * align);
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

    bool OfDevice(const CAlDevice* device) const { return m_device == device; }
    DWORD Flags() const { return m_flags; }
    const SampleLayout& Layout() const { return m_layout; }
    const WAVEFORMATEX& Format() const { return m_format; }

    // A storage written while it plays: the map-buffer extension's.
    bool Streamable() const { return m_storage->Mapped(); }

    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override
    {
        if (play == nullptr && write == nullptr)
            return DSERR_INVALIDPARAM;
        const DWORD align = m_format.nBlockAlign;
        const DWORD size = m_storage->Size();
        const ALint state = State();
        DWORD at = 0;
        if (state == AL_PLAYING || state == AL_PAUSED) {
            CContextScope scope(m_device->m_context);
            ALint frame = 0;
            alGetSourcei(m_source, AL_SAMPLE_OFFSET, &frame);
            at = DWORD(frame) * align % size;
        } else if (m_pending) {
            at = m_pendingPosition;  // set while stopped, taken at the next play
        }
        if (play != nullptr)
            *play = at;
        if (write != nullptr) {
            const DWORD lead = state == AL_PLAYING ? (m_format.nSamplesPerSec + 99) / 100 * align : 0;
            *write = DWORD((uint64_t(at) + lead) % size);
        }
        return DS_OK;
    }

    HRESULT GetStatus(LPDWORD status) override
    {
        if (status == nullptr)
            return DSERR_INVALIDPARAM;
        *status = State() == AL_PLAYING ? DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0) : 0;
        return DS_OK;
    }

    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                 DWORD flags) override
    {
        if (audio1 == nullptr || bytes1 == nullptr)
            return DSERR_INVALIDPARAM;
        const DWORD size = m_storage->Size();
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        }
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        const DWORD first = bytes < size - offset ? bytes : size - offset;
        if (first < bytes && (audio2 == nullptr || bytes2 == nullptr))
            return DSERR_INVALIDPARAM;
        BYTE* memory = m_storage->Memory();
        *audio1 = memory + offset;
        *bytes1 = first;
        if (audio2 != nullptr && bytes2 != nullptr) {
            *audio2 = first < bytes ? memory : nullptr;
            *bytes2 = bytes - first;
        }
        return DS_OK;
    }

    HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override
    {
        DWORD offset1 = 0, offset2 = 0;
        if (!Within(audio1, bytes1, offset1) || !Within(audio2, bytes2, offset2))
            return DSERR_INVALIDPARAM;
        return m_storage->Commit(offset1, bytes1, offset2, bytes2) ? DS_OK : DSERR_GENERIC;
    }

    HRESULT Restore() override { return DS_OK; }

    HRESULT SetCurrentPosition(DWORD position) override
    {
        if (position >= m_storage->Size())
            return DSERR_INVALIDPARAM;
        CContextScope scope(m_device->m_context);
        // Applied at once to a playing or paused source, at the next play
        // otherwise.
        alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(position / m_format.nBlockAlign));
        const ALint state = State();
        m_pending = state != AL_PLAYING && state != AL_PAUSED;
        m_pendingPosition = position / m_format.nBlockAlign * m_format.nBlockAlign;
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override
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

    HRESULT Play(DWORD, DWORD, DWORD flags) override
    {
        CContextScope scope(m_device->m_context);
        m_looping = (flags & DSBPLAY_LOOPING) != 0;
        alSourcei(m_source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
        if (State() != AL_PLAYING)
            alSourcePlay(m_source);  // resumes a paused source where it stopped
        m_pending = false;
        return DS_OK;
    }

    HRESULT Stop() override
    {
        CContextScope scope(m_device->m_context);
        if (State() == AL_PLAYING)
            alSourcePause(m_source);
        return DS_OK;
    }

    ULONG Release() override
    {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // The samples go when the last buffer over them goes.
    ~CAlBuffer()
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

    // Where a region Lock handed out starts in the memory; a null region
    // must be empty.
    bool Within(LPVOID audio, DWORD bytes, DWORD& offset) const
    {
        if (audio == nullptr)
            return bytes == 0;
        const BYTE* memory = m_storage->Memory();
        const BYTE* at = static_cast<const BYTE*>(audio);
        if (at < memory || at > memory + m_storage->Size() || bytes > m_storage->Size() - DWORD(at - memory))
            return false;
        offset = DWORD(at - memory);
        return true;
    }

    ALint State() const
    {
        CContextScope scope(m_device->m_context);
        ALint state = AL_INITIAL;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return state;
    }

    CAlDevice* m_device;
    SampleLayout m_layout;
    WAVEFORMATEX m_format;  // its first 18 bytes: all the buffer reads
    DWORD m_flags;
    CAlStorage* m_storage = nullptr;
    ALuint m_source = 0;
    LONG m_volume = DSBVOLUME_MAX;
    bool m_looping = false;
    bool m_pending = false;  // a position set while stopped, which OpenAL reports as 0
    DWORD m_pendingPosition = 0;
    ULONG m_references = 1;
};

}  // namespace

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
