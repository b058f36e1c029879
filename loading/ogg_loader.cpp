// Ogg Vorbis routes. Until the decoder is wired in, Ogg data is refused like
// any other data the loaders do not know.
#include "ogg_routes.h"

bool LoadOggFile(const char*, HANDLE sniffHandle, CDSoundData*)
{
    CloseHandle(sniffHandle);
    return false;
}

bool LoadOggResource(HGLOBAL loaded, const BYTE*, DWORD, CDSoundData*)
{
    FreeResource(loaded);
    return false;
}
