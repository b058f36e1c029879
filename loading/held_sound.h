// A long Ogg Vorbis sound held as its compressed bytes, read once at load,
// and decoded as it plays: each play has a decoder of its own over those
// bytes, which gives, from the sound's first byte on, exactly the bytes the
// whole decode would (one link's format, a cut before a link that reuses a
// serial number, holes stepped over, the whole decode's block size). A
// sound of any length then costs its compressed size and, per play, a
// decoder and a ring, never its decoded size.
#ifndef ORVANE_HELD_SOUND_H
#define ORVANE_HELD_SOUND_H

#include "ogg_source.h"
#include "ogg_tail.h"
#include "sound_data.h"

#include <stdint.h>

#include <atomic>
#include <memory>

// Sounds whose decode would take more than this are held compressed: 32 MiB,
// a little over three minutes of 44.1 kHz stereo. Shorter ones are decoded
// whole, shared by every channel that plays them and replayed at once.
constexpr int64_t kHeldAbove = int64_t(32) << 20;

// The bound in force: kHeldAbove unless a test lowered it.
int64_t HeldBound();
// For tests: holds every Ogg sound above `bytes` of PCM loaded from now on
// (0 restores kHeldAbove). Not for use while another thread loads.
void SetHeldBound(int64_t bytes);

class CHeldSound {
public:
    CHeldSound() = default;
    ~CHeldSound();  // waits for a read that goes on
    CHeldSound(const CHeldSound&) = delete;
    CHeldSound& operator=(const CHeldSound&) = delete;

    // The bytes a decoder may read now, from the first; all sets whether
    // they are all it is ever shown (m_size is then final).
    DWORD Shown(bool* all) const;
    // Shown, once it is past position or all is read: waits for the read
    // thread meanwhile, which reads a piece in well under a millisecond.
    DWORD ShownPast(DWORD position, bool* all) const;
    // Waits for a read that goes on to end: m_size and m_capacity are then
    // final.
    void WaitForRead() const
    {
        bool all = false;
        ShownPast(UINT32_MAX, &all);
    }

    std::unique_ptr<BYTE[]> m_bytes;  // the stream, as far as a decoder is shown it
    // Final once the read has ended: the bytes shown, and the whole
    // decode's block as sized before decoding (a claim that undercounts is
    // decoded past).
    DWORD m_size = 0;
    int64_t m_capacity = 0;
    int64_t m_channels = 0;
    int64_t m_rate = 0;

    // Held from a file's start alone (HoldFileStart): a thread of its own
    // reads the rest into m_bytes, and publishes how far decoders may read,
    // never past a cut before a link that reuses a serial number.
    std::atomic<DWORD> m_shown{0};
    std::atomic<bool> m_read{true};
    // Once read: how far from the start no page but the first may begin a
    // stream, which is as far as a decoder that is not seekable reads.
    DWORD m_oneLink = 0;
    HANDLE m_reader = nullptr;
    // The load's decoder, opened over the start, which the first play's
    // decoder takes instead of opening one; on the heap, as it points into
    // itself.
    mutable std::atomic<OggVorbis_File*> m_opened{nullptr};
};

// True while a held sound has not been decoded whole: it plays from rings.
inline bool PlaysFromRings(const CDSoundData* record)
{
    return record->m_held != nullptr && record->m_pcmSize == 0;
}

// The decode size at which the loader holds a sound instead of decoding it.
inline bool HoldsDecodeOf(int64_t pcmBytes)
{
    return pcmBytes > HeldBound();
}

// Makes the record a held sound: reads the bytes the decoder is shown (a
// file's from its start, or memory's) and closes the decoder either way.
// capacity, channels and rate are those the whole decode would use. False,
// with the record holding nothing, when out of memory or when the stream
// decodes to nothing (as its whole decode would fail).
bool HoldOggStream(OggVorbis_File* decoder, int64_t capacity, int64_t channels, int64_t rate,
                   CDSoundData* record);

// Makes the record a held sound from the start of a long file alone, as
// BeginFileDecode begins one, from the job it made: its open file of `size`
// bytes (m_unread), the file's state (m_file), its path and its first `head`
// bytes (m_head), in which no page but the first begins a stream; decoder,
// opened over them and not seekable, has read the headers. A thread of its
// own reads the rest from the file, which it closes, checking that its
// state is still the job's: written or cut, the sound ends where it was
// shown. The cut before a link that reuses a serial number is made there
// too, and no decoder is ever shown the bytes past it. capacity, channels
// and rate are those of the claim the file's last page makes. Takes the
// file, the path and the decoder on success; false, with all of them the
// caller's, when out of memory.
bool HoldFileStart(CDecodeJob& job, DWORD size, DWORD head, std::unique_ptr<OggVorbis_File>& decoder,
                   int64_t capacity, int64_t channels, int64_t rate, CDSoundData* record);

// Opens a decoder, not seekable, over the held sound's bytes as they are
// read: a read past what is read so far waits for it, and none goes past
// m_oneLink. False when out of memory or the stream cannot be opened.
bool OpenHeldStart(const CHeldSound& sound, std::unique_ptr<OggVorbis_File>& decoder);

// True when the decoder, opened by OpenHeldStart or as HoldFileStart left
// it, stands so near what is read so far that it might wait for more.
bool HeldStartStalls(const CHeldSound& sound, const OggVorbis_File& decoder);

// The most PCM bytes a held sound's decode gives: what a whole decode's
// block would hold, once the sound is read (it waits for a read that goes
// on). 0 for any other record.
int64_t HeldCapacity(const CDSoundData* record);

// Decodes a held sound whole into the record's block, for a device that
// makes no ring: it is then played as the load would have made it below the
// bound (its held bytes stay, for the rings that may read them). False, with
// the record as it was, when out of memory.
bool DecodeHeldWhole(CDSoundData* record);

// One play's decoder over a held sound.
class CHeldDecoder {
public:
    explicit CHeldDecoder(const CHeldSound& sound);
    ~CHeldDecoder();
    CHeldDecoder(const CHeldDecoder&) = delete;
    CHeldDecoder& operator=(const CHeldDecoder&) = delete;

    // From the sound's first byte again, on a decoder opened anew, as the
    // load opens one; while the sound's bytes are still being read, on one
    // that reads them as they come (the first takes the load's). False when
    // it cannot be opened (out of memory); Read then gives nothing.
    bool Rewind();
    // Decodes up to `bytes` bytes into out, in whole frames, and fewer
    // only at the sound's end, after which it gives 0 until rewound.
    int64_t Read(BYTE* out, int64_t bytes);
    // True while a Read might wait for the file's bytes still being read.
    bool Stalls() const;
    // Decodes the rest, past the `kept` bytes read, into tail as the whole
    // load decodes past its block; it then gives nothing until rewound.
    // False when out of memory, with what was decoded until then kept.
    bool ReadTail(COggTail& tail, int64_t kept);

private:
    void Close();
    // Goes on from the sound's `decoded` bytes with a seekable decoder, as
    // every play once the file is read; false when that decoder gives no
    // more than that.
    bool Reopen(int64_t decoded);

    const CHeldSound& m_sound;
    std::unique_ptr<OggVorbis_File> m_decoder;
    bool m_open = false;
    bool m_ended = true;
    bool m_growing = false;  // not seekable, over the bytes as they are read
    int64_t m_decoded = 0;
};

#endif
