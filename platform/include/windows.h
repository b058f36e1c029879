// Stand-in for the part of the Windows API that Orvane calls, on systems
// that do not have it. Types keep their Windows names and widths; the
// functions behave as the loaders rely on the real ones to behave:
//   files      CreateFileA / GetFileSizeEx / GetFileInformationByHandle /
//              ReadFile / CloseHandle over POSIX descriptors; paths go to
//              open() unchanged.
//   resources  FindResourceA / LoadResource / LockResource / SizeofResource /
//              FreeResource over the modules of orvane_module.h.
//   threads    CreateThread / WaitForSingleObject / CloseHandle, Sleep and
//              the process's affinity mask, over the standard library's
//              threads.
//   C runtime  fopen_s, _vsnprintf_s, _fileno and _get_osfhandle (the last
//              in io.h), which the Windows C runtime offers and the C library
//              here does not.
#ifndef ORVANE_PLATFORM_WINDOWS_H
#define ORVANE_PLATFORM_WINDOWS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// The handle types, one definition shared with the installed headers.
#include <orvane_wintypes.h>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t HRESULT;
typedef void* HANDLE;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef size_t SIZE_T;
typedef uintptr_t DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef LONG* LPLONG;

struct HRSRC__;
typedef struct HRSRC__* HRSRC;
typedef HANDLE HGLOBAL;

typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef const GUID* LPCGUID;
typedef GUID IID;
#ifdef __cplusplus
typedef const IID& REFIID;
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI

#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x00000001u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#ifdef __cplusplus
extern "C" {
#endif

// Files. The access, share, creation and attribute arguments are accepted
// as the loaders pass them: an existing file, opened for reading.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD attributes, HANDLE templateFile);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// The volume and file index, size and times of an open file; the last-write
// time in 100 ns steps, to the file system's own precision.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD countRead, LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE file);

// Threads. A thread's handle is waited for, then closed with CloseHandle.
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_FAILED 0xFFFFFFFFu
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// Only INFINITE waits for threads are offered.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Sleep(0) gives the processor to another thread that is ready.
void Sleep(DWORD milliseconds);
HANDLE GetCurrentProcess(void);
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);

// Module resources. Names and types are strings and match regardless of
// ASCII case; a name or type below 0x10000 is the number n, which is the
// one named "#n".
#define IS_INTRESOURCE(r) ((((uintptr_t)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((char*)(uintptr_t)(WORD)(i))
#define RT_RCDATA MAKEINTRESOURCEA(10)
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);

// C runtime.
#define _TRUNCATE ((size_t)-1)
typedef int errno_t;
errno_t fopen_s(FILE** stream, const char* path, const char* mode);
int _vsnprintf_s(char* buffer, size_t bufferSize, size_t count, const char* format, va_list args);
int _fileno(FILE* stream);

#ifdef __cplusplus
}
#endif

#endif
