// A long Ogg sound whose decode goes on after its load returned, so that its
// first play begins at once: the loader has read its headers and perhaps
// decoded its start, and a thread of its own decodes the rest into the
// record's block, which neither moves nor grows. The bytes are those the
// whole decode would give.
#ifndef ORVANE_DECODE_JOB_H
#define ORVANE_DECODE_JOB_H

#include "sound_data.h"

// How many bytes of the record's PCM, from its start, are final: they are
// never written again and may be read from any thread. All of m_pcmSize
// once the decode is done, or when the record never had a decode going on.
DWORD DecodedBytes(const CDSoundData* record);

// True once the decode has ended (or never went on): DecodedBytes is then
// the sound's size. m_pcmSize stays 0 until FinishDecode.
bool DecodeDone(const CDSoundData* record);

// True once a play may start: the sound's lead, its first tenth of a second,
// is decoded, or the decode has ended. Until then a ring is held, not
// played, so that the sound starts neither shifted nor with silence.
bool LeadDecoded(const CDSoundData* record);

// Waits for the decode to end, lets its thread go and sets m_pcmSize, the
// block grown (moved) by any frames past an undercounting claim; the
// record is then a whole one, as the load would have made it. Called by the
// record's owner, never while another thread asks the two calls above about
// the record; the record's destructor calls it.
void FinishDecode(CDSoundData* record);

#endif
