// The Ogg Vorbis routes the loaders hand over to once the first four bytes
// passed the Ogg signature test.
#ifndef ORVANE_OGG_ROUTES_H
#define ORVANE_OGG_ROUTES_H

#include "sound_data.h"

// Closes sniffHandle, reopens path with the C runtime and decodes it in full;
// with finishLater, a long stream's decode may go on after the return
// (decode_job.h).
bool LoadOggFile(const char* path, HANDLE sniffHandle, CDSoundData* record, bool finishLater);

// Decodes the size bytes at data, then frees loaded whatever the outcome.
bool LoadOggResource(HGLOBAL loaded, const BYTE* data, DWORD size, CDSoundData* record);

// Decodes the size bytes at data into a fresh record in `segments` parallel
// parts (1: linearly; 0: as many as pay, as the loaders do), for the tests
// and benchmarks. The bytes are the same whatever the count.
bool DecodeOggMemory(const BYTE* data, DWORD size, int segments, CDSoundData* record);

#endif
