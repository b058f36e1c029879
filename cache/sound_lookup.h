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

// Room for the text of a resource's number: "#65535".
constexpr int kResourceIdTextSize = 8;

// The text Windows' resource calls read for a resource name or type: a
// value below 0x10000 (MAKEINTRESOURCE) is the resource named "#n", written
// into buffer; text is returned as it is. Not for null.
const char* ResourceText(const char* nameOrId, char (&buffer)[kResourceIdTextSize]);

// Writes the cache's key text: "DSF_<path>" for a file (type null),
// "DSH_<module handle in decimal>_<name>_<type>" for a resource. Returns its
// length, or a negative value when it does not fit.
int FormatSoundKey(char (&key)[kTextBufferSize], HMODULE module, const char* name, const char* type);

// Returns the record for the file path name (type null) or for the resource
// name of type type in module (either may be a number, as ResourceText
// reads it), loading and caching it on first use. Returns
// null for a null or empty name, a key longer than 259 characters, or a
// sound that cannot be loaded; a failed load leaves nothing behind.
CDSoundData* FindOrLoadSound(HMODULE module, const char* name, COrvane* engine, const char* type);

#endif
