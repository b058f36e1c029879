// Passes over a whole Ogg stream's pages made before it is decoded: where a
// link that reuses a serial number begins, and the page feed they share.
#ifndef ORVANE_OGG_PASSES_H
#define ORVANE_OGG_PASSES_H

#include "ogg_source.h"

#include <stdint.h>

// How many bytes, from the start, a decoder is shown (m_kept) of the
// m_total the source holds: all of them, or those before the first page of
// a link that reuses a serial number of an earlier link. The decoder tells
// links apart by serial number alone, so it would decode such a link (two
// files joined, say) with the earlier link's setup, as noise: the rest of
// the stream is dropped. m_kept is -1 when out of memory.
struct CKeptBytes {
    int64_t m_kept;
    int64_t m_total;
};

// Reads the source up to the cut, or to its end, and leaves it at its start.
CKeptBytes BytesBeforeReusedSerial(SoundSource* source);

// Hands the sync the source's next bytes: how many were read, 0 at the
// source's end, -1 when out of memory.
long FeedSync(ogg_sync_state* sync, SoundSource* source);

// True when the link's format is the given channel count and rate.
bool SameFormat(const vorbis_info* info, int64_t channels, int64_t rate);

#endif
