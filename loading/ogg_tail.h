// What a stream decodes past the end of its block: granule positions that
// undercount (an editor that cut or joined pages, say) claim a total below
// what the pages hold, and the decode goes on to the stream's end as the
// decoder gives it.
#ifndef ORVANE_OGG_TAIL_H
#define ORVANE_OGG_TAIL_H

#include "ogg_source.h"
#include "sound_data.h"

#include <stdint.h>

// The frames after the block's end, decoded into pieces of their own so
// that the block is grown once, by the tail's size, when the stream ends.
class COggTail {
public:
    COggTail() = default;
    COggTail(const COggTail&) = delete;
    COggTail& operator=(const COggTail&) = delete;
    ~COggTail();

    // Decodes on from where decoder stands, after `kept` bytes of PCM, to
    // the stream's end or the first link of another format, keeping the
    // whole at or below 31 bits. False when out of memory, with what was
    // decoded until then kept.
    bool Decode(OggVorbis_File* decoder, int64_t channels, int64_t rate, int64_t kept);

    // Grows the record's block once to hold its first `kept` PCM bytes and
    // the tail, and frees the pieces. Returns the record's PCM bytes from
    // then on (kept when there is no tail), or -1 when there is no memory
    // for the larger block, which is left as it was.
    int64_t AppendTo(CDSoundData* record, int64_t kept);

    // Frees the pieces: no tail.
    void Clear();

private:
    struct CPiece;

    CPiece* m_first = nullptr;
    CPiece* m_last = nullptr;
    int64_t m_bytes = 0;
};

#endif
