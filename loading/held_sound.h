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
#include "sound_data.h"

#include <stdint.h>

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
    std::unique_ptr<BYTE[]> m_bytes;  // the stream, as far as a decoder is shown it
    DWORD m_size = 0;
    int64_t m_capacity = 0;  // the most PCM bytes a decode gives: the whole decode's block
    int64_t m_channels = 0;
    int64_t m_rate = 0;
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

// The most PCM bytes a held sound's decode gives: what a whole decode's
// block would hold. 0 for any other record.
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
    // load opens one. False when it cannot be opened (out of memory); Read
    // then gives nothing.
    bool Rewind();
    // Decodes up to `bytes` bytes into out, in whole frames, and fewer
    // only at the sound's end, after which it gives 0 until rewound.
    int64_t Read(BYTE* out, int64_t bytes);

private:
    void Close();

    const CHeldSound& m_sound;
    OggVorbis_File m_decoder;
    bool m_open = false;
    bool m_ended = true;
    int64_t m_decoded = 0;
};

#endif
