// What the loader keeps of an open file to tell it from the same name
// written over or cut later, and the plain read it does of the file.
#ifndef ORVANE_FILE_STATE_H
#define ORVANE_FILE_STATE_H

#include "ogg_source.h"

#include <stdio.h>

// What tells one state of an open file from another: which file it is, its
// size and its last write.
struct CFileState {
    DWORD m_volume;
    DWORD m_index[2];
    DWORD m_size[2];
    FILETIME m_written;
};

// False when the file's state cannot be had.
bool ReadFileState(FILE* file, CFileState* state);
bool SameState(const CFileState& a, const CFileState& b);

// Reads up to count bytes from where the file stands; returns the bytes read.
size_t ReadFromFile(FILE* file, BYTE* bytes, size_t count);

#endif
