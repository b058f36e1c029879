// The block a decoded Ogg stream is written into: how large it is made
// before decoding, and how it is moved, given back down or dropped after.
#ifndef ORVANE_OGG_BLOCK_H
#define ORVANE_OGG_BLOCK_H

#include "ogg_source.h"
#include "sound_data.h"

#include <stdint.h>

// True when a claim of `claimed` PCM bytes from compressedBytes is trusted
// with its block, as it stands: no pass over the stream's packets checks it.
bool TrustedClaim(int64_t claimed, int64_t compressedBytes);

// The PCM bytes to make room for, for a stream at origin, opened in
// decoder, that claims `frames` frames of the given format and holds
// compressedBytes: the claim itself when it is trusted, else what the
// stream's packets can give at most, never above the claim. 0 or below
// when there is no room to be had.
int64_t BlockCapacity(const OggOrigin& origin, OggVorbis_File* decoder, int64_t frames, int64_t channels,
                      int64_t rate, int64_t compressedBytes);

// A block with room for the header and pcmBytes of PCM; null when out of
// memory.
BYTE* NewDecodedBlock(int64_t pcmBytes);

// Moves the header and the first `kept` PCM bytes into a block of its own
// with room for `pcmBytes`, and frees the old one. False when out of memory.
bool MoveBlock(CDSoundData* record, int64_t kept, int64_t pcmBytes);

// Gives a block of `capacity` PCM bytes, of which `written` were decoded,
// back down to what was decoded when that pays.
void ShrinkBlock(CDSoundData* record, int64_t capacity, int64_t written);

// Frees the record's block and leaves it holding nothing.
void DropBlock(CDSoundData* record);

#endif
