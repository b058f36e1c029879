// The Ogg loader's parts that a decode going on after the load shares with
// the whole decode.
#ifndef ORVANE_OGG_JOB_H
#define ORVANE_OGG_JOB_H

#include "ogg_source.h"
#include "sound_data.h"

#include <stdint.h>

#include <atomic>
#include <memory>

// Decodes linearly from where the decoder stands into pcm, up to capacity
// bytes, stopping at a link of another format; holes are stepped over.
// The first `settled` bytes are already in pcm, read by a decoder from the
// same start, and may be being read: they are decoded again elsewhere, not
// over them. With ready, stores there how far it has got. Returns the
// bytes written.
int64_t DecodeLinearly(OggVorbis_File* decoder, BYTE* pcm, int64_t capacity, int64_t channels, int64_t rate,
                       int64_t settled = 0, std::atomic<DWORD>* ready = nullptr);

// Decodes the start of the stream in the file at origin (one link, its
// claimed `frames` trusted with the record's block) with decoder, freshly
// opened there, and hands the rest, in `segments` parallel parts or
// linearly, to a thread of its own, which takes the decoder. That thread
// first reads the file whole through the decoder's own open file, which it
// then closes: every decoder after it reads those bytes from memory, so
// the file may go, or another take its name, once the load has returned.
// A file written or cut after the load opened it ends the sound at the
// start the load decoded, as far as it was final. False when it cannot,
// with the decoder the caller's and as if just opened, or null when it
// could not be opened again.
bool BeginDecode(const OggOrigin& origin, std::unique_ptr<OggVorbis_File>& decoder, int64_t frames,
                 int64_t channels, int64_t rate, int segments, CDSoundData* record);

// Begins the decode of the long Ogg file at path from its start and its last
// page alone, as BeginDecode does, when its start holds its headers and its
// lead and no page there begins a stream, and its last page is of the first
// link's serial number and claims a trusted total. Only the headers are read
// before the return: the thread decodes the lead too (LeadDecoded tells
// when it has), from the start the load read. The cut before a link that
// reuses a serial number, found in the whole file, is made by the decode
// that goes on, and no decoder is shown the bytes past it; the record ends
// as the whole load would make it. False, with the record untouched, when
// the file takes the whole load's way.
bool BeginFileDecode(const char* path, CDSoundData* record);

// For the tests: called on the decode's thread with the file's path, first
// of all, before that thread decodes anything or reads the file.
extern void (*g_beforeDecodeReads)(const char* path);

#endif
