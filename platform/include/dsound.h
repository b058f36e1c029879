// Stand-in for the DirectSound interfaces Orvane plays through, on systems
// without DirectSound: a device, secondary buffers (static, or written while
// they play) and their duplicates, with the calls, flags, status bits and results of the real
// ones. The al_*.cpp files play them through OpenAL Soft.
#ifndef ORVANE_PLATFORM_DSOUND_H
#define ORVANE_PLATFORM_DSOUND_H

#include <windows.h>
#include <mmsystem.h>

#define DS_OK ((HRESULT)0)
#define DSERR_ALLOCATED ((HRESULT)0x8878000A)
#define DSERR_INVALIDPARAM ((HRESULT)0x80070057)
#define DSERR_INVALIDCALL ((HRESULT)0x88780032)
#define DSERR_GENERIC E_FAIL
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT ((HRESULT)0x88780064)
#define DSERR_UNSUPPORTED ((HRESULT)0x80004001)
#define DSERR_NODRIVER ((HRESULT)0x88780078)
#define DSERR_BUFFERLOST ((HRESULT)0x88780096)
#define DSERR_CONTROLUNAVAIL ((HRESULT)0x8878001E)

#define DSSCL_NORMAL 0x00000001u

#define DSBCAPS_STATIC 0x00000002u
#define DSBCAPS_CTRLVOLUME 0x00000080u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u

#define DSBLOCK_ENTIREBUFFER 0x00000002u
#define DSBPLAY_LOOPING 0x00000001u

#define DSBSTATUS_PLAYING 0x00000001u
#define DSBSTATUS_BUFFERLOST 0x00000002u
#define DSBSTATUS_LOOPING 0x00000004u

#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0

#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

typedef struct _DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
} DSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

struct IUnknown;
typedef struct IUnknown* LPUNKNOWN;

struct IDirectSoundBuffer {
    // Interfaces beyond DirectSound's calls, which a buffer may offer (the
    // result AddRefs it); none unless a buffer says otherwise.
    virtual HRESULT QueryInterface(REFIID, LPVOID* object)
    {
        if (object != nullptr)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    virtual HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) = 0;
    virtual HRESULT GetStatus(LPDWORD status) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                         LPDWORD bytes2, DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) = 0;
    virtual HRESULT Restore() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IDirectSoundBuffer() = default;
};
typedef struct IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound {
    // As IDirectSoundBuffer's: none unless the device says otherwise.
    virtual HRESULT QueryInterface(REFIID, LPVOID* object)
    {
        if (object != nullptr)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) = 0;
    // A buffer of its own position, volume and play state over the same
    // memory as original; the memory lives while any buffer over it lives.
    virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual ULONG Release() = 0;

protected:
    ~IDirectSound() = default;
};
typedef struct IDirectSound* LPDIRECTSOUND;

#ifdef __cplusplus
extern "C" {
#endif

HRESULT WINAPI DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer);

#ifdef __cplusplus
}
#endif

#endif
