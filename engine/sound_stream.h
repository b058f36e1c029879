// A sound heard while its decode goes on: a ring of two seconds, played
// looping, written ahead of its play cursor from the record's block as far
// as the block is decoded. The ring is written as a pure function of where
// the sound stands, whoever writes it and whenever: a render that waits for
// the decode before each step hears the very samples a whole buffer gives.
#ifndef ORVANE_SOUND_STREAM_H
#define ORVANE_SOUND_STREAM_H

#include "../loading/sound_data.h"
#include "../platform/ring_clock.h"

#include <windows.h>
#include <dsound.h>

#include <stdint.h>

#include <atomic>
#include <memory>

class CRingDecoder;

// Keeps the thread that feeds rings and the host's calls off each other's
// channels; held only for short work.
class CFeedLock {
public:
    void Enter()
    {
        // A render waiting for a decode holds it for long: stop spinning.
        for (int tries = 0; m_held.exchange(true, std::memory_order_acquire); ++tries)
            Sleep(tries < 64 ? 0 : 1);
    }
    void Leave() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

class CFeedHold {
public:
    explicit CFeedHold(CFeedLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CFeedHold() { m_lock.Leave(); }
    CFeedHold(const CFeedHold&) = delete;
    CFeedHold& operator=(const CFeedHold&) = delete;

private:
    CFeedLock& m_lock;
};

class CSoundStream {
public:
    // ring is the buffer the stream writes, for the stream's whole life.
    CSoundStream(CDSoundData* record, IDirectSoundBuffer* ring, DWORD ringBytes, BYTE silence);
    virtual ~CSoundStream();

    // False when out of memory for what the ring is fed from.
    bool Ready() const;

    // The ring's size for a sound's format: two seconds, in whole frames.
    static DWORD RingBytes(const WAVEFORMATEX& format);
    // The flags a ring is made with: not static, written while it plays.
    static constexpr DWORD kRingFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;

    // From the sound's first byte again, the ring's cursor at 0.
    void Restart(bool loop);
    // Writes the ring ahead of its cursor, three quarters of it, with what
    // is decoded, and silence past a sound played once. With wait, waits
    // for the decode to reach that far; otherwise what is not decoded yet
    // is silence for now, written over as soon as it is. False when the
    // ring refuses to be written.
    bool Feed(IDirectSoundBuffer* ring, bool wait);
    // True once a sound played once has been heard to its end; the ring is
    // then stopped.
    bool Ended(IDirectSoundBuffer* ring);
    // False for a ring whose decoder reads a file still being read: the
    // feeding thread writes its start, and the play returns at once.
    bool FedAtPlay() const;
    // True once the ring may start playing: the sound's start is decoded
    // (LeadDecoded), or the ring decodes it itself without waiting for the
    // file's bytes.
    bool Startable() const;

private:
    // True once the sound's size is known, with it.
    bool Sized(uint64_t& size);
    // Brings m_played up to the ring's cursor.
    void Advance(IDirectSoundBuffer* ring);
    // Tells a ring that keeps a count that it holds the sound up to end.
    void MarkWritten(uint64_t end);
    // What may be written at once from m_written: up to target, within the
    // ring's end.
    uint64_t Room(uint64_t target) const;
    // Writes silence from m_written up to target, the stream's position
    // left where it was, so that the sound is written over it as soon as it
    // is there. False when the ring refuses.
    bool WriteSilenceAhead(IDirectSoundBuffer* ring, uint64_t target);
    // Writes bytes at stream position m_written: from the block at pcm, or
    // silence when pcm is null. False when the ring refuses.
    bool Write(IDirectSoundBuffer* ring, const BYTE* pcm, DWORD bytes);

    CDSoundData* m_record;
    // The ring's own count of what it played, where the device keeps one;
    // asked once, null otherwise.
    IRingClock* m_clock = nullptr;
    DWORD m_ringBytes;
    BYTE m_silence;
    bool m_loop = false;
    uint64_t m_written = 0;  // stream bytes written into the ring
    uint64_t m_played = 0;   // stream bytes the cursor has passed
    DWORD m_cursor = 0;      // the ring's play cursor when last read
    // For a sound held compressed, where its bytes come from; null for a
    // sound decoded into the record.
    std::unique_ptr<CRingDecoder> m_decoder;
};

#endif
