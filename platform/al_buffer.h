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
#ifndef ORVANE_PLATFORM_AL_BUFFER_H
#define ORVANE_PLATFORM_AL_BUFFER_H

#include "al_device.h"
#include "al_formats.h"
#include "al_storage.h"

#include <atomic>

namespace al_layer {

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
    bool Open(DWORD bytes, const CAlBuffer* original);

    bool OfDevice(const CAlDevice* device) const { return m_device == device; }
    DWORD Flags() const { return m_flags; }
    const SampleLayout& Layout() const { return m_layout; }
    const WAVEFORMATEX& Format() const { return m_format; }
    // A storage written while it plays: the map-buffer extension's.
    bool Streamable() const { return m_storage->Mapped(); }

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

    CAlDevice* m_device;
    SampleLayout m_layout;
    WAVEFORMATEX m_format;  // its first 18 bytes: all the buffer reads
    DWORD m_flags;
    CAlStorage* m_storage = nullptr;
    ALuint m_source = 0;
    LONG m_volume = DSBVOLUME_MAX;
    bool m_looping = false;
    // A position set while stopped, which OpenAL reports as 0; atomic, as a
    // pump thread may read the cursors while the buffer is played.
    std::atomic<bool> m_pending{false};
    std::atomic<DWORD> m_pendingPosition{0};
    ULONG m_references = 1;
};

}  // namespace al_layer

#endif
