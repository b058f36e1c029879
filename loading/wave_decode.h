// WAVE formats the device cannot play as stored (µ-law, A-law, ADPCM, GSM
// 6.10, 64-bit float, PCM of odd widths, ...) are decoded once, at load,
// with libsndfile into a block that looks like an Ogg sound's: an 18-byte
// WAVEFORMATEX for 16-bit PCM at the stored rate and channel count, then
// the samples.
#ifndef ORVANE_WAVE_DECODE_H
#define ORVANE_WAVE_DECODE_H

#include "sound_data.h"

// Whether the device takes the format as stored: PCM of 8, 16, 24 or 32 bits
// with the matching block alignment, 32-bit IEEE float, or the extensible
// header with either of them as its subformat.
bool PlayableAsStored(const WAVEFORMATEX& format);

// Decodes the sound the chunk walk chose, its "fmt " chunk (`format`, of
// `formatSize` bytes as stored) and its samples, whatever else the image
// holds or in which order, into a new block for `record` (m_block,
// m_format, m_pcm, m_pcmSize; its old block is left to the caller). False,
// with the record untouched, when libsndfile cannot read the sound or it
// holds no frames.
bool DecodeWaveSound(const WAVEFORMATEX& format, DWORD formatSize, const BYTE* pcm, DWORD pcmSize,
                     CDSoundData* record);

#endif
