// DirectSound's static secondary buffers on OpenAL Soft. Where a caller can
// tell, they behave like DirectSound's:
//   - the buffer is rounded up to whole frames, and Lock hands out memory in
//     the buffer's own format, which Unlock uploads;
//   - Stop pauses (the position is kept), Play on a playing buffer only
//     changes its looping, and a buffer played once that reached its end
//     reports no status bits and is at position 0;
//   - SetVolume takes -10000 (silence) to 0 hundredths of a decibel and
//     refuses anything else, keeping the old volume;
//   - mono plays at full level on both sides (given to OpenAL as two equal
//     channels), every channel goes straight to its output channel, and the
//     output is clipped, never compressed.
// Memory is never lost here, so Lock never reports DSERR_BUFFERLOST.
#include "al_device.h"
#include "al_formats.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <new>
#include <vector>

namespace al_layer {

namespace {

class CAlBuffer final : public IDirectSoundBuffer {
public:
    // The buffer holds a reference to its device from here to its
    // destructor, whatever happens in between.
    CAlBuffer(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD bytes, DWORD flags)
        : m_device(device), m_layout(layout), m_rate(format.nSamplesPerSec), m_blockAlign(format.nBlockAlign),
          m_flags(flags)
    {
        m_device->AddRef();
        // Rounded up to whole frames, as DirectSound does. Like DirectSound's,
        // the memory is not cleared: whoever locks it writes it.
        m_size = (bytes + m_blockAlign - 1) / m_blockAlign * m_blockAlign;
        m_memory.reset(new (std::nothrow) BYTE[m_size]);
    }

    bool Open()
    {
        if (m_memory == nullptr)
            return false;
        CContextScope scope(m_device->m_context);
        alGetError();
        alGenSources(1, &m_source);
        if (alGetError() != AL_NO_ERROR)
            return false;
        alGenBuffers(1, &m_buffer);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &m_source);
            m_source = 0;
            return false;
        }
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        return true;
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
        const DWORD size = m_size;
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        }
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        const DWORD first = bytes < size - offset ? bytes : size - offset;
        if (first < bytes && (audio2 == nullptr || bytes2 == nullptr))
            return DSERR_INVALIDPARAM;
        *audio1 = m_memory.get() + offset;
        *bytes1 = first;
        if (audio2 != nullptr && bytes2 != nullptr) {
            *audio2 = first < bytes ? m_memory.get() : nullptr;
            *bytes2 = bytes - first;
        }
        return DS_OK;
    }

    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return Upload() ? DS_OK : DSERR_GENERIC; }

    HRESULT Restore() override { return DS_OK; }

    HRESULT SetCurrentPosition(DWORD position) override
    {
        if (position >= m_size)
            return DSERR_INVALIDPARAM;
        CContextScope scope(m_device->m_context);
        // Applied at once to a playing or paused source, at the next play
        // otherwise.
        alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(position / m_blockAlign));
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
        return DS_OK;
    }

    HRESULT Play(DWORD, DWORD, DWORD flags) override
    {
        CContextScope scope(m_device->m_context);
        m_looping = (flags & DSBPLAY_LOOPING) != 0;
        alSourcei(m_source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
        if (State() != AL_PLAYING)
            alSourcePlay(m_source);  // resumes a paused source where it stopped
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
    ~CAlBuffer()
    {
        {
            CContextScope scope(m_device->m_context);
            if (m_source != 0)
                alDeleteSources(1, &m_source);
            if (m_buffer != 0)
                alDeleteBuffers(1, &m_buffer);
        }
        m_device->Release();
    }

    ALint State() const
    {
        CContextScope scope(m_device->m_context);
        ALint state = AL_INITIAL;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return state;
    }

    bool Upload()
    {
        try {
            return UploadConverted();
        } catch (const std::bad_alloc&) {
            return false;  // no room for the converted samples
        }
    }

    bool UploadConverted()
    {
        CContextScope scope(m_device->m_context);
        const size_t frames = m_size / m_blockAlign;
        const void* data = m_memory.get();
        std::vector<BYTE> converted;
        if (!m_layout.m_passThrough) {
            Convert(m_memory.get(), frames, m_layout, converted);
            data = converted.data();
        }
        const ALsizei bytes = ALsizei(frames * m_layout.m_alChannels * AlBytesPerSample(m_layout.m_kind));
        // OpenAL refuses new data for a buffer attached to a source: detach
        // it, keeping where the source was.
        ALint state = State();
        ALint offset = 0;
        if (m_attached) {
            alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
            alSourceRewind(m_source);
            alSourcei(m_source, AL_BUFFER, 0);
            m_attached = false;
        }
        alGetError();
        alBufferData(m_buffer, m_layout.m_alFormat, data, bytes, ALsizei(m_rate));
        if (alGetError() != AL_NO_ERROR)
            return false;
        alSourcei(m_source, AL_BUFFER, ALint(m_buffer));
        m_attached = true;
        if (state == AL_PLAYING || state == AL_PAUSED) {
            alSourcei(m_source, AL_SAMPLE_OFFSET, offset);
            if (state == AL_PLAYING)
                alSourcePlay(m_source);
        }
        return true;
    }

    CAlDevice* m_device;
    SampleLayout m_layout;
    DWORD m_rate;
    DWORD m_blockAlign;
    DWORD m_size;
    DWORD m_flags;
    std::unique_ptr<BYTE[]> m_memory;
    ALuint m_source = 0;
    ALuint m_buffer = 0;
    bool m_attached = false;
    bool m_looping = false;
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
    auto* created = new (std::nothrow) CAlBuffer(this, layout, *desc->lpwfxFormat, desc->dwBufferBytes, desc->dwFlags);
    if (created == nullptr)
        return DSERR_OUTOFMEMORY;
    if (!created->Open()) {
        created->Release();
        return DSERR_OUTOFMEMORY;
    }
    *buffer = created;
    return DS_OK;
}

}  // namespace al_layer
