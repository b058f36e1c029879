// Where a ring takes the bytes of a sound held compressed: a decoder of the
// ring's own, read in step with the ring's writes, from the play's first
// byte, rewound to the sound's first byte at each loop. A play's position
// counts on across loops; the bytes at each are a pure function of it, as
// a whole sound's block would give them, whoever writes the ring and when.
#ifndef ORVANE_RING_DECODER_H
#define ORVANE_RING_DECODER_H

#include "../loading/held_sound.h"

#include <stdint.h>

#include <memory>

class CRingDecoder {
public:
    explicit CRingDecoder(const CHeldSound& sound);
    virtual ~CRingDecoder();
    CRingDecoder(const CRingDecoder&) = delete;
    CRingDecoder& operator=(const CRingDecoder&) = delete;

    // False when out of memory: no ring is to play from it.
    bool Ready() const { return m_staging != nullptr; }
    // From the sound's first byte again, at play position 0.
    void Restart(bool loop);
    // The sound's bytes from play position `at`, at most count of them,
    // count cut to what is given; null for silence, past the end of a sound
    // played once. A position ahead of what was decoded (the ring skipped
    // ahead) is decoded up to and dropped.
    const BYTE* Bytes(uint64_t at, uint64_t& count);
    // True while the sound's bytes are still being read from its file: its
    // decoder may wait for them.
    bool Reading() const;
    // True while decoding on might wait for the file's bytes being read.
    bool Stalls() const { return m_started && m_decoder.Stalls(); }
    // True once the sound's end has been decoded, with its size in bytes.
    bool Sized(uint64_t& size) const;

private:
    // Decodes up to `bytes` bytes at m_decoded into the staging memory,
    // rewinding at the sound's end when it loops; 0 when nothing more comes.
    uint64_t Decode(uint64_t bytes);

    const CHeldSound& m_sound;
    CHeldDecoder m_decoder;
    std::unique_ptr<BYTE[]> m_staging;
    bool m_started = false;  // restarted once: the decoder is open
    bool m_loop = false;
    bool m_sized = false;
    uint64_t m_size = 0;       // once sized
    uint64_t m_passStart = 0;  // the play position of this pass's first byte
    uint64_t m_decoded = 0;    // the play position the decoder has reached
};

#endif
