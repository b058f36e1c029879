// DirectSound's device and static secondary buffers on OpenAL Soft, which
// mixes, resamples and outputs. Where a caller can tell, this behaves like
// DirectSound:
//   - formats: PCM of 8, 16, 24 or 32 bits, IEEE float of 32 bits, and
//     WAVE_FORMAT_EXTENSIBLE with either subformat, in 1, 2, 4, 6 or 8
//     channels; compressed tags give DSERR_UNSUPPORTED, malformed formats
//     DSERR_INVALIDPARAM, channel counts OpenAL cannot take DSERR_BADFORMAT;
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
#include <dsound.h>
#include "device_counting.h"
#include "loopback_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <math.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr WORD kFormatIeeeFloat = 3;
constexpr WORD kFormatExtensible = 0xFFFE;
constexpr WORD kExtensibleExtraBytes = 22;

std::atomic<long> g_liveDevices{0};  // for the tests' count

DWORD g_loopbackRate = 0;
OrvaneSampleType g_loopbackType = ORVANE_SAMPLES_FLOAT32;

enum class SampleKind { Unsigned8, Signed16, Signed24, Signed32, Float32 };

// How the buffer's bytes become an OpenAL buffer.
struct SampleLayout {
    SampleKind m_kind;
    int m_channels;     // in the buffer
    int m_alChannels;   // given to OpenAL: mono becomes two equal channels
    ALenum m_alFormat;
    bool m_passThrough;  // the bytes are already in OpenAL's layout
};

int AlBytesPerSample(SampleKind kind)
{
    switch (kind) {
    case SampleKind::Unsigned8: return 1;
    case SampleKind::Signed16: return 2;
    default: return 4;  // 24 and 32 bits go to OpenAL as float
    }
}

ALenum AlFormat(int channels, SampleKind kind)
{
    static const char* const names[][3] = {
        {"AL_FORMAT_STEREO8", "AL_FORMAT_STEREO16", "AL_FORMAT_STEREO_FLOAT32"},
        {"AL_FORMAT_QUAD8", "AL_FORMAT_QUAD16", "AL_FORMAT_QUAD32"},
        {"AL_FORMAT_51CHN8", "AL_FORMAT_51CHN16", "AL_FORMAT_51CHN32"},
        {"AL_FORMAT_71CHN8", "AL_FORMAT_71CHN16", "AL_FORMAT_71CHN32"},
    };
    int row = channels == 2 ? 0 : channels == 4 ? 1 : channels == 6 ? 2 : channels == 8 ? 3 : -1;
    int bytes = AlBytesPerSample(kind);
    if (row < 0)
        return AL_NONE;
    ALenum format = alGetEnumValue(names[row][bytes == 1 ? 0 : bytes == 2 ? 1 : 2]);
    return format == -1 ? AL_NONE : format;
}

bool IsSubformat(const BYTE* guid, WORD tag)
{
    // KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: {0000000t-0000-0010-8000-00aa00389b71}
    static const BYTE tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return guid[0] == tag && guid[1] == 0 && memcmp(guid + 2, tail, sizeof tail) == 0;
}

// Judges a format as DirectSound does; on success fills the layout.
HRESULT CheckFormat(const WAVEFORMATEX& format, SampleLayout& layout)
{
    WORD tag = format.wFormatTag;
    if (tag == kFormatExtensible) {
        if (format.cbSize < kExtensibleExtraBytes)
            return DSERR_INVALIDPARAM;
        const BYTE* subformat = reinterpret_cast<const BYTE*>(&format) + sizeof(WAVEFORMATEX) + 6;
        if (IsSubformat(subformat, WAVE_FORMAT_PCM))
            tag = WAVE_FORMAT_PCM;
        else if (IsSubformat(subformat, kFormatIeeeFloat))
            tag = kFormatIeeeFloat;
        else
            return DSERR_UNSUPPORTED;
    }
    if (tag != WAVE_FORMAT_PCM && tag != kFormatIeeeFloat)
        return DSERR_UNSUPPORTED;
    const int channels = format.nChannels;
    const int bits = format.wBitsPerSample;
    if (channels == 0 || format.nSamplesPerSec == 0 || bits == 0 || bits % 8 != 0 ||
        format.nBlockAlign != int64_t(channels) * bits / 8)
        return DSERR_INVALIDPARAM;
    if (tag == kFormatIeeeFloat && bits != 32)
        return DSERR_BADFORMAT;
    switch (bits) {
    case 8: layout.m_kind = SampleKind::Unsigned8; break;
    case 16: layout.m_kind = SampleKind::Signed16; break;
    case 24: layout.m_kind = SampleKind::Signed24; break;
    case 32: layout.m_kind = tag == kFormatIeeeFloat ? SampleKind::Float32 : SampleKind::Signed32; break;
    default: return DSERR_BADFORMAT;
    }
    layout.m_channels = channels;
    layout.m_alChannels = channels == 1 ? 2 : channels;
    layout.m_alFormat = AlFormat(layout.m_alChannels, layout.m_kind);
    if (layout.m_alFormat == AL_NONE)
        return DSERR_BADFORMAT;
    layout.m_passThrough = channels != 1 && (layout.m_kind == SampleKind::Unsigned8 ||
                                             layout.m_kind == SampleKind::Signed16 ||
                                             layout.m_kind == SampleKind::Float32);
    return DS_OK;
}

int32_t ReadSigned(const BYTE* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(at[i]) << (8 * i);
    value <<= 8 * (4 - bytes);  // sign-extend through the top byte
    return int32_t(value);
}

// Converts the buffer's frames into OpenAL's layout.
void Convert(const BYTE* in, size_t frames, const SampleLayout& layout, std::vector<BYTE>& out)
{
    const int inBytes = int(layout.m_kind == SampleKind::Signed24 ? 3 : layout.m_kind == SampleKind::Signed16 ? 2
                            : layout.m_kind == SampleKind::Unsigned8 ? 1 : 4);
    const int outBytes = AlBytesPerSample(layout.m_kind);
    out.resize(frames * layout.m_alChannels * outBytes);
    BYTE* write = out.data();
    for (size_t frame = 0; frame < frames; ++frame) {
        const BYTE* first = in + frame * layout.m_channels * inBytes;
        for (int c = 0; c < layout.m_alChannels; ++c) {
            const BYTE* sample = first + (layout.m_channels == 1 ? 0 : c) * inBytes;
            if (layout.m_kind == SampleKind::Signed24 || layout.m_kind == SampleKind::Signed32) {
                // Exact for 24 bits; 32-bit integers keep 24 bits of precision.
                float value = float(ReadSigned(sample, inBytes)) / 2147483648.0f;
                memcpy(write, &value, 4);
            } else {
                memcpy(write, sample, outBytes);
            }
            write += outBytes;
        }
    }
}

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
        ++g_liveDevices;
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
        --g_liveDevices;
    }

    // Atomic: buffers of engines on other threads never share a device, but
    // a device may be released on another thread than it was made on.
    std::atomic<ULONG> m_references{1};
};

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

}  // namespace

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
    if (created == nullptr) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return DSERR_OUTOFMEMORY;
    }
    {
        CContextScope scope(context);
        alDistanceModel(AL_NONE);
    }
    *directSound = created;
    return DS_OK;
}

extern "C" long OrvaneCountLiveDevices(void)
{
    return g_liveDevices.load();
}

extern "C" void OrvaneSelectLoopback(DWORD sampleRate, enum OrvaneSampleType type)
{
    g_loopbackRate = sampleRate;
    g_loopbackType = type;
}

extern "C" BOOL OrvaneRenderLoopback(LPDIRECTSOUND device, void* out, DWORD frames)
{
    auto* alDevice = dynamic_cast<CAlDevice*>(device);
    if (alDevice == nullptr || !alDevice->m_loopback || out == nullptr)
        return FALSE;
    alcRenderSamplesSOFT(alDevice->m_device, out, ALCsizei(frames));
    return TRUE;
}
