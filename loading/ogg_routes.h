// The Ogg Vorbis routes the loaders hand over to once the first four bytes
// passed the Ogg signature test.
#ifndef ORVANE_OGG_ROUTES_H
#define ORVANE_OGG_ROUTES_H

#include "sound_data.h"

// Closes sniffHandle, reopens path with the C runtime and decodes it in full.
bool LoadOggFile(const char* path, HANDLE sniffHandle, CDSoundData* record);

// Decodes the size bytes at data, then frees loaded whatever the outcome.
bool LoadOggResource(HGLOBAL loaded, const BYTE* data, DWORD size, CDSoundData* record);

#endif
