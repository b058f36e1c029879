// The decoder's view of a sound's bytes: an open stdio file or a block of
// memory (a resource's), read through four callbacks.
#ifndef ORVANE_OGG_SOURCE_H
#define ORVANE_OGG_SOURCE_H

#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <tremor/ivorbisfile.h>

// Where a stream's bytes are, so that decoders can be opened over them: a
// file (m_path) or memory (m_data). m_size is the count of bytes from the
// start that a decoder sees: all of the memory, and for a file its first
// m_size bytes (0: the whole file).
struct OggOrigin {
    const char* m_path;
    const BYTE* m_data;
    DWORD m_size;
};

struct SoundSource {
    void* m_stream;      // the FILE, or the first byte of the memory
    int32_t m_isMemory;  // 0 file, 1 memory
    int32_t m_position;  // memory: the read position, 0 to m_size
    int32_t m_size;      // memory: the byte count, at least 1; file: the
                         // bytes read from its start (0: all of them)
};

// A source over an open file, which it closes in SourceClose, reading its
// first `size` bytes only (0: the whole file). Null only when out of memory.
SoundSource* CreateFileSource(FILE* file, int32_t size = 0);

// A source over size bytes of memory it does not own. Null for no data or
// size below 1.
SoundSource* CreateMemorySource(const void* data, int32_t size);

size_t SourceRead(void* buffer, size_t itemSize, size_t itemCount, void* source);
int SourceSeek(void* source, ogg_int64_t offset, int whence);
int SourceClose(void* source);
long SourceTell(void* source);

// Opens a source over the bytes at origin (the file opened anew with the C
// runtime); null when it cannot.
SoundSource* OpenOriginSource(const OggOrigin& origin);

// Opens the decoder over the source; negative on failure, and the source is
// then still the caller's to close.
int OpenOggSource(SoundSource* source, OggVorbis_File* decoder);

// Opens the decoder over a source of its own at origin (the file opened
// anew with the C runtime). False when it cannot, with nothing left open.
bool OpenOggOrigin(const OggOrigin& origin, OggVorbis_File* decoder);

#endif
