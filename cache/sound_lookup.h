// The engine's sound cache: a sound's name to its loaded record.
#ifndef ORVANE_SOUND_LOOKUP_H
#define ORVANE_SOUND_LOOKUP_H

#include "../loading/sound_data.h"

class COrvane;

// Size of every buffer passed to FormatText: keys and resource types.
constexpr int kTextBufferSize = 260;

// Formats into buffer, never past size bytes, always terminated. Returns the
// number of characters written, or a negative value when the text was cut.
int FormatText(char* buffer, int size, const char* format, ...);

// Returns the record for the file path name (type null) or for the resource
// name of type type in module, loading and caching it on first use. Returns
// null for a null or empty name, a key longer than 259 characters, or a
// sound that cannot be loaded; a failed load leaves nothing behind.
CDSoundData* FindOrLoadSound(HMODULE module, const char* name, COrvane* engine, const char* type);

#endif
