// Stand-in for the wave format declarations of the Windows multimedia headers.
#ifndef ORVANE_PLATFORM_MMSYSTEM_H
#define ORVANE_PLATFORM_MMSYSTEM_H

#include <windows.h>

#define WAVE_FORMAT_PCM 1

// Packed as on Windows: 18 bytes, read in place from a "fmt " chunk body.
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
#pragma pack(pop)

#endif
