// One playback channel: at most one static secondary buffer, made and filled
// for the sound it plays, or a duplicate of another channel's buffer of the
// same sound, which shares that buffer's samples; or, for a sound whose
// decode goes on, a ring fed as it decodes (sound_stream.h).
#ifndef ORVANE_SOUND_BUFFER_H
#define ORVANE_SOUND_BUFFER_H

#include <windows.h>
#include <dsound.h>

#include <stdint.h>

#include <memory>

class CDSoundData;
class CSoundStream;

class CDSoundBuffer {
public:
    CDSoundBuffer();
    virtual ~CDSoundBuffer();

    CDSoundBuffer(const CDSoundBuffer&) = delete;
    CDSoundBuffer& operator=(const CDSoundBuffer&) = delete;

    // Releases the old buffer, then makes one in format of pcmSize bytes and
    // copies the PCM in. False, with the channel empty, on any failure.
    bool Create(IDirectSound* device, WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize);
    // Copies the PCM into the whole buffer, restoring it once if it was lost;
    // what lies past the PCM is set to silence, the byte given.
    bool Fill(const BYTE* pcm, DWORD pcmSize, BYTE silence = 0);
    // Replaces the buffer with a duplicate of holder's, which holds the same
    // sound: its samples are shared, not copied. A holder whose memory was
    // lost is refilled from the PCM first. False, with the channel as it
    // was, when the device makes no duplicate.
    bool Duplicate(IDirectSound* device, CDSoundBuffer& holder, WAVEFORMATEX* format, const BYTE* pcm,
                   DWORD pcmSize);
    // Keeps the buffer, which holds the sound of this PCM, to be played
    // again: no duplicate made, none released. A buffer whose memory was
    // lost is refilled first. False, with the channel as it was, when the
    // refill fails.
    bool Keep(WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize);
    // Replaces the buffer with a ring for the sound, whose decode goes on,
    // written with what is decoded. False, with the channel empty, when
    // the device makes no such buffer.
    bool Stream(IDirectSound* device, CDSoundData* sound);
    // Writes a ring on (CSoundStream::Feed), and starts a waiting one once
    // its sound's start is written; true while the channel streams a sound
    // that is playing.
    bool Feed(bool wait);
    // Releases the buffer, or the ring, and forgets the sound.
    void Empty();
    // Starts from the first byte at the volume. False when empty or refused.
    bool Play(bool loop, LONG volume);
    // Hands the device the volume within the -10000..0 it takes: above 0
    // plays at 0 dB, below -10000 is silent. False when empty or refused.
    bool SetVolume(LONG volume);
    // True unless the device refuses to stop a playing buffer.
    bool Stop();
    // Stop for a buffer IsPlaying has just found playing: not asked again.
    bool StopPlaying();
    // At the device's time now (IPlayBounds), a buffer played before
    // m_playsUntil is playing without its status asked; kTimeUnknown asks.
    // Inline: the search of ten busy channels is mostly this test.
    static constexpr uint64_t kTimeUnknown = UINT64_MAX;
    bool IsPlaying(uint64_t now = kTimeUnknown)
    {
        m_seenUnlost = m_playsUntil > now;  // a ring has no bound
        return m_seenUnlost || m_waiting || AskPlaying();
    }

    IDirectSoundBuffer* m_buffer;
    // The sound the buffer holds, set by the engine; null when not known,
    // and for a ring, which no channel may duplicate.
    const void* m_sound;
    std::unique_ptr<CSoundStream> m_stream;  // with a ring only
    // A ring played before its sound's start was decoded: held stopped, at
    // its first byte, until Feed has written that start, and playing as far
    // as IsPlaying and Stop tell, as a whole buffer would be.
    bool m_waiting = false;
    // The device's time before which the buffer, as last played, plays for
    // certain, where the device tells it (IPlayBounds); 0 otherwise, and
    // after any call that changes its play.
    uint64_t m_playsUntil = 0;

private:
    // IsPlaying's last answer came from a status, or the device's bound,
    // that told the memory was not lost: Keep, which follows it in the same
    // play, asks no status again.
    bool m_seenUnlost = false;

    // IsPlaying's status: the buffer's, and for a ring whether its sound
    // has ended.
    bool AskPlaying();

    // Refills the buffer when the device reports its memory lost; false
    // when that refill fails.
    bool RefillIfLost(WAVEFORMATEX* format, const BYTE* pcm, DWORD pcmSize);
};

#endif
