// DirectSound's secondary buffers and their duplicates on OpenAL Soft: an
// OpenAL source each (a static buffer's taken at its first play from those
// the device keeps, and given back when it goes), over samples that a
// buffer shares with its duplicates. Where a caller can tell, they behave
// like DirectSound's:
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
//   - such a ring also offers IRingClock (ring_clock.h): once told how far
//     it is written it plays nothing past that (silence instead, its
//     cursor going on), and it counts what it has played without wrapping;
//   - SetVolume takes -10000 (silence) to 0 hundredths of a decibel and
//     refuses anything else, keeping the old volume;
//   - mono plays at full level on both sides (given to OpenAL as two equal
//     channels), every channel goes straight to its output channel, and the
//     output is clipped, never compressed.
// Memory is never lost here, so Lock never reports DSERR_BUFFERLOST.
#ifndef ORVANE_PLATFORM_AL_BUFFER_H
#define ORVANE_PLATFORM_AL_BUFFER_H

#include "al_device.h"
#include "al_formats.h"
#include "al_storage.h"
#include "ring_clock.h"

#include <atomic>
#include <memory>

namespace al_layer {

class CAlBuffer final : public IDirectSoundBuffer, public IRingClock {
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
    bool Open(DWORD bytes, const CAlBuffer* original);

    bool OfDevice(const CAlDevice* device) const { return m_device == device; }
    DWORD Flags() const { return m_flags; }
    const SampleLayout& Layout() const { return m_layout; }
    const WAVEFORMATEX& Format() const { return m_format; }
    // A storage written while it plays: the map-buffer extension's.
    bool Streamable() const { return m_storage->Mapped(); }
    // The device's time before which GetStatus reports a static buffer
    // playing without asking OpenAL (IPlayBounds); 0 when it is not
    // playing or is a ring.
    uint64_t PlaysUntil() const;

    HRESULT QueryInterface(REFIID id, LPVOID* object) override;
    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;
    HRESULT Restore() override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Play(DWORD, DWORD, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT GetPlayedBytes(uint64_t* played) override;
    HRESULT SetWrittenEnd(uint64_t end) override;

    void AddRef() { ++m_references; }
    ULONG Release() override
    {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // The samples go when the last buffer over them goes.
    ~CAlBuffer();

    // Where a region Lock handed out starts in the memory; a null region
    // must be empty.
    bool Within(LPVOID audio, DWORD bytes, DWORD& offset) const;
    ALint State() const;
    bool Static() const { return (m_flags & DSBCAPS_STATIC) != 0; }

    // A static buffer plays on a source the device keeps between plays
    // (CAlDevice::TakeSource), taken at its first play; its play state is
    // its own, and OpenAL is asked only when a sound played once is near
    // its foreseen end.
    bool TakeSource();
    void ApplyGain();
    void ApplyLooping();
    // Foresees, from frame at now, when the sound played once may have
    // ended, in the device's time.
    void Foresee(uint64_t frame);

    // A ring told how far it is written (al_ring.cpp). Frames are counted
    // without wrapping from the position last set; the source is given the
    // ring's segments that lie wholly below the written end, in order, and
    // when it has played them all it stops while the ring's cursor goes on
    // by the device's clock.
    bool Guarded() const { return m_guard != nullptr; }
    void RingStatus(LPDWORD status) const;
    uint64_t RingPlayed();  // brings the source up to date, too
    void RingPlay();
    void RingStop();
    void RingSetPosition(DWORD frame);
    // The device's clock, in the source's frames.
    uint64_t ClockFrames() const;
    // Starts the source at frame, with what is written from there.
    void RingRestart(uint64_t frame);
    // Gives the source the segments written past what it holds.
    void RingQueueWritten();
    uint64_t SegmentEnd(uint64_t frame) const;
    ALuint SegmentAt(uint64_t frame) const;

    struct SGuard {
        uint64_t m_position = 0;    // where the ring stands when not playing
        uint64_t m_head = 0;        // the first queued segment's first frame
        uint64_t m_queuedEnd = 0;   // past the last queued segment
        uint64_t m_writtenEnd = 0;  // as told, in frames
        uint64_t m_seenFrame = 0;   // the source last seen playing here
        uint64_t m_seenClock = 0;   // at this device clock, in frames
        bool m_playing = false;
    };

    CAlDevice* m_device;
    SampleLayout m_layout;
    WAVEFORMATEX m_format;  // its first 18 bytes: all the buffer reads
    DWORD m_flags;
    CAlStorage* m_storage = nullptr;
    ALuint m_source = 0;
    float m_gain = 1.0f;       // what the source was given
    bool m_sourceLooping = false;
    LONG m_volume = DSBVOLUME_MAX;
    float m_volumeGain = 1.0f;  // of m_volume
    bool m_looping = false;
    bool m_playing = false;    // as far as this buffer knows: a static buffer's
    uint64_t m_askFrom = 0;    // device time from which OpenAL is asked whether it has ended
    uint64_t m_frames = 0;        // a static buffer's, for Foresee
    double m_ticksPerFrame = 0;   // of the device's time
    double m_askLead = 0;         // a fifth of a second of it
    // A position set while stopped, which OpenAL reports as 0; atomic, as a
    // pump thread may read the cursors while the buffer is played. Stored
    // with release, not a full fence: a replay stores them each time.
    std::atomic<bool> m_pending{false};
    std::atomic<DWORD> m_pendingPosition{0};
    std::unique_ptr<SGuard> m_guard;  // a ring's, once told how far it is written
    ULONG m_references = 1;
};

}  // namespace al_layer

#endif
