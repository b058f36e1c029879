// One playback channel's buffer: made and filled, or duplicated from a
// channel holding the same sound; played, stopped and asked.
#include "sound_buffer.h"
#include "sound_stream.h"

#include "../loading/sound_data.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Unsigned 8-bit PCM is silent at 0x80; every other format at 0.
BYTE SilenceOf(const WAVEFORMATEX* format)
{
    const bool unsigned8 =
        format != nullptr && format->wBitsPerSample == 8 && PlainFormatTag(*format) == WAVE_FORMAT_PCM;
    return unsigned8 ? 0x80 : 0;
}

}  // namespace

CDSoundBuffer::CDSoundBuffer() : m_buffer(nullptr), m_sound(nullptr) {}

CDSoundBuffer::~CDSoundBuffer()
{
    if (m_buffer != nullptr)
        Stop();
    Empty();
}

void CDSoundBuffer::Empty()
{
    if (m_buffer != nullptr) {
        m_buffer->Release();  // not stopped first: releasing ends its sound
        m_buffer = nullptr;
    }
    m_sound = nullptr;
    m_stream.reset();
    m_waiting = false;
    m_playsUntil = 0;
    m_seenUnlost = false;
}

bool CDSoundBuffer::Create(IDirectSound* device, WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize)
{
    Empty();
    DSBUFFERDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = pcmSize;
    desc.dwReserved = 0;
    desc.lpwfxFormat = format;
    if (FAILED(device->CreateSoundBuffer(&desc, &m_buffer, nullptr))) {
        m_buffer = nullptr;
        return false;
    }
    if (!Fill(pcm, pcmSize, SilenceOf(format))) {
        m_buffer->Release();
        m_buffer = nullptr;
        return false;
    }
    return true;
}

bool CDSoundBuffer::Fill(const BYTE* pcm, DWORD pcmSize, BYTE silence)
{
    void* region = nullptr;
    DWORD regionSize = 0;
    HRESULT locked = m_buffer->Lock(0, 0, &region, &regionSize, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    if (locked == DSERR_BUFFERLOST) {
        m_buffer->Restore();
        locked = m_buffer->Lock(0, 0, &region, &regionSize, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(locked))
        return false;
    // The device may round the buffer up to whole frames: never read past
    // the PCM, and silence what lies beyond it.
    const DWORD copied = regionSize < pcmSize ? regionSize : pcmSize;
    memcpy(region, pcm, copied);
    memset(static_cast<BYTE*>(region) + copied, silence, regionSize - copied);
    return SUCCEEDED(m_buffer->Unlock(region, regionSize, nullptr, 0));
}

bool CDSoundBuffer::Duplicate(IDirectSound* device, CDSoundBuffer& holder, WAVEFORMATEX* format, const BYTE* pcm,
                              DWORD pcmSize)
{
    if (!holder.RefillIfLost(format, pcm, pcmSize))
        return false;
    IDirectSoundBuffer* copy = nullptr;
    if (FAILED(device->DuplicateSoundBuffer(holder.m_buffer, &copy)) || copy == nullptr)
        return false;
    // Emptied only now: the holder may be this channel.
    const void* sound = holder.m_sound;
    Empty();
    m_buffer = copy;
    m_sound = sound;
    return true;
}

bool CDSoundBuffer::Keep(WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize)
{
    const bool unlost = m_seenUnlost;
    m_seenUnlost = false;
    return m_buffer != nullptr && m_stream == nullptr && (unlost || RefillIfLost(format, pcm, pcmSize));
}

bool CDSoundBuffer::RefillIfLost(WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize)
{
    DWORD status = 0;
    return FAILED(m_buffer->GetStatus(&status)) || (status & DSBSTATUS_BUFFERLOST) == 0 ||
           Fill(pcm, pcmSize, SilenceOf(format));
}

bool CDSoundBuffer::Stream(IDirectSound* device, CDSoundData* sound)
{
    Empty();
    const DWORD ringBytes = CSoundStream::RingBytes(*sound->m_format);
    DSBUFFERDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = CSoundStream::kRingFlags;
    desc.dwBufferBytes = ringBytes;
    desc.lpwfxFormat = sound->m_format;
    if (FAILED(device->CreateSoundBuffer(&desc, &m_buffer, nullptr))) {
        m_buffer = nullptr;
        return false;
    }
    m_stream.reset(new (std::nothrow) CSoundStream(sound, m_buffer, ringBytes, SilenceOf(sound->m_format)));
    if (m_stream == nullptr || !m_stream->Ready()) {
        Empty();
        return false;
    }
    return true;
}

bool CDSoundBuffer::Feed(bool wait)
{
    if (m_stream == nullptr || !IsPlaying())
        return false;
    // Asked before the feed, which then writes the start; a feed that waits
    // writes it whatever was decoded before.
    const bool startable = m_waiting && m_stream->Startable();
    const bool fed = m_stream->Feed(m_buffer, wait);
    if (m_waiting && fed && (startable || wait)) {
        m_waiting = false;
        m_buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
    return true;
}

bool CDSoundBuffer::Play(bool loop, LONG volume)
{
    if (m_buffer == nullptr)
        return false;
    m_waiting = false;
    m_playsUntil = 0;
    bool fedNow = true;  // a ring whose start the feeding thread writes waits for it
    if (m_stream != nullptr) {
        // A ring always loops; the sound's own end is the stream's to find.
        m_buffer->Stop();
        m_buffer->SetCurrentPosition(0);
        m_stream->Restart(loop);
        fedNow = m_stream->FedAtPlay();
        if (fedNow && !m_stream->Feed(m_buffer, false))
            return false;
        loop = true;
    } else {
        m_buffer->SetCurrentPosition(0);
    }
    SetVolume(volume);
    if (m_stream != nullptr && (!fedNow || !m_stream->Startable())) {
        // Played now, the ring would open with silence and shift the sound.
        m_waiting = true;
        return true;
    }
    return SUCCEEDED(m_buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0));
}

bool CDSoundBuffer::SetVolume(LONG volume)
{
    if (m_buffer == nullptr)
        return false;
    // The device refuses values outside its range and keeps the old level:
    // a host fading past -10000 must hear silence, not the level before.
    return SUCCEEDED(m_buffer->SetVolume(std::clamp<LONG>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX)));
}

bool CDSoundBuffer::Stop()
{
    m_waiting = false;
    m_playsUntil = 0;
    if (m_buffer == nullptr)
        return true;
    DWORD status = 0;
    if (FAILED(m_buffer->GetStatus(&status))) {
        m_buffer->Stop();
        return true;
    }
    return (status & DSBSTATUS_PLAYING) == 0 || SUCCEEDED(m_buffer->Stop());
}

bool CDSoundBuffer::StopPlaying()
{
    m_waiting = false;  // a ring waiting for its start counts as playing
    m_playsUntil = 0;
    return m_buffer == nullptr || SUCCEEDED(m_buffer->Stop());
}

bool CDSoundBuffer::AskPlaying()
{
    DWORD status = 0;
    if (m_buffer == nullptr || FAILED(m_buffer->GetStatus(&status)))
        return false;
    m_seenUnlost = (status & DSBSTATUS_BUFFERLOST) == 0;
    if ((status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING)) == 0)
        return false;
    return m_stream == nullptr || !m_stream->Ended(m_buffer);
}
