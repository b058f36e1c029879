// Long Ogg Vorbis streams decoded in segments on several threads, each
// segment by a decoder of its own that seeks to its first frame. After a
// seek the decoder's first packet only primes its overlap and its integer
// arithmetic is deterministic, so the bytes are exactly a linear decode's,
// when the seek landed where the linear decode would be. It seeks by granule
// positions, which any encoder or editor may have written wrongly: every
// seam is checked by the pages both of its decoders read and the frames
// each counted up to them.
#ifndef ORVANE_OGG_SEGMENTS_H
#define ORVANE_OGG_SEGMENTS_H

#include "ogg_source.h"

#include <windows.h>

#include <stdint.h>

#include <atomic>

// The first segment when it was begun before the segments were started: its
// decoder, opened at the stream's start, has read `m_done` bytes into pcm.
// As it reads on, the bytes from the start that it has read are stored in
// m_ready. The decoder stays its owner's.
struct CFirstSegment {
    OggVorbis_File* m_decoder;
    int64_t m_done;
    std::atomic<DWORD>* m_ready;
};

// Decodes the first `frames` frames of the one-link stream at origin into
// pcm (frames x channels x 2 bytes) in `segments` parts, on as many threads,
// the calling one among them; all are joined before it returns. True only
// when every part delivered exactly its share, without a hole and in the
// first link, when each part but the last read on into the next share up to
// the page the next part's decoder read first, and counted there the frame
// that part assumed (with the same frames before it), and the last ended the
// stream right after its share; otherwise what pcm holds is to be decoded
// again linearly.
bool DecodeInSegments(const OggOrigin& origin, int64_t frames, int channels, int segments, BYTE* pcm,
                      const CFirstSegment* begun = nullptr);

// Reads exactly `bytes` bytes of the first link, without a hole, into out;
// with ready, stores there after every read how far from base it has got.
bool ReadExactly(OggVorbis_File* decoder, BYTE* out, int64_t bytes, std::atomic<DWORD>* ready = nullptr,
                 int64_t base = 0);

// How many segments a stream of `frames` frames of `channels` channels is
// best decoded in: 1 when it is too short to gain or only one core may be
// used, else the cores this process may use, capped at 8.
int SegmentsFor(int64_t frames, int64_t channels);

// How many segments this process has decoded in streams whose seams all
// held, for the tests.
int64_t ProvenSegments();

#endif
